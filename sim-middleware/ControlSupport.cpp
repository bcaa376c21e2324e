/*
 * Finds the tokens, PINs and readers that control functions name, and keeps each thread's last
 * failure text. The pointers lead into the world passed in, so they are good only as long as it
 * stays unchanged; a null one comes with a reason in the error argument. FindPin builds on
 * FindToken, and FindPinpadReader on FindReader.
 */
#include "ControlSupport.h"

#include <cstddef>

namespace sim {

std::string& LastControlError()
{
    thread_local std::string lastError;
    return lastError;
}

Pin* FindPin(World& world, CK_SLOT_ID slot, SimPinKind kind, std::string& error)
{
    Token* token = FindToken(world, slot, error);
    if (token == nullptr) {
        return nullptr;
    }
    // FindToken has succeeded, so the slot is known to have a location. A kind other than SIM_PUK
    // gives the token's user PIN.
    return kind == SIM_PUK ? &world.Locate(slot)->reader->card->puk : &token->userPin;
}

Token* FindToken(World& world, CK_SLOT_ID slot, std::string& error)
{
    const auto location = world.Locate(slot);
    Token* token = location ? location->TokenHere() : nullptr;
    if (token == nullptr) {
        error = "no token in slot " + std::to_string(slot);
    }
    return token;
}

Reader* FindReader(World& world, int index, std::string& error)
{
    if (index < 0 || static_cast<std::size_t>(index) >= world.readers.size() ||
        world.readers[static_cast<std::size_t>(index)].placeholder) {
        error = "no reader " + std::to_string(index);
        return nullptr;
    }
    return &world.readers[static_cast<std::size_t>(index)];
}

Reader* FindPinpadReader(World& world, int index, std::string& error)
{
    Reader* reader = FindReader(world, index, error);
    if (reader != nullptr && !reader->pinpad) {
        error = "reader " + std::to_string(index) + " has no keypad";
        return nullptr;
    }
    return reader;
}

} // namespace sim
