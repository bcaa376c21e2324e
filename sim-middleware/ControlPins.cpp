// The control functions of SimControl.h for PINs, token flags and pinpad keypads.
#include "SimControl.h"

#include "ControlSupport.h"
#include "Simulator.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace sim {
namespace {

// Serves both sim_hold_keypad and sim_release_keypad, which differ only in the flag they pass. A
// reader that is unknown or has no keypad fails the step and nothing is changed.
bool SetKeypadHeld(int reader, bool held, std::string& error)
{
    return Simulator::Instance().Edit(
        [&](World& world, std::string& reason) {
            Reader* pinpad = FindPinpadReader(world, reader, reason);
            if (pinpad != nullptr) {
                pinpad->keypadHeld = held;
            }
            return pinpad != nullptr;
        },
        error);
}

} // namespace
} // namespace sim

using namespace sim;

extern "C" {

// Changes the PIN's value, its remaining tries, or both: a null value keeps the present one and a
// negative tries_left keeps the present count. Both checks stand before both writes, so a refused
// call leaves the PIN as it was.
SIM_API int sim_set_pin(CK_SLOT_ID slot, SimPinKind kind, const char* value, int tries_left)
{
    return Control([&](std::string& error) {
        return Simulator::Instance().Edit(
            [&](World& world, std::string& reason) {
                Pin* pin = FindPin(world, slot, kind, reason);
                if (pin == nullptr) {
                    return false;
                }
                // The length is counted in bytes up to the terminating zero, not in characters.
                if (value != nullptr && !pin->LengthAllowed(std::string_view(value).size())) {
                    reason = "the value does not fit the PIN's length rule";
                    return false;
                }
                // The maximum is brought to int so that a negative tries_left stays small.
                // Compared as unsigned, -1 would become a huge number and be refused. With a
                // maximum of 3, a 4 is refused, 0 to 3 are stored, and -1 passes here and is
                // skipped below.
                if (tries_left > static_cast<int>(pin->maxTries)) {
                    reason = "more tries than the PIN's maximum";
                    return false;
                }
                if (value != nullptr) {
                    pin->value = value;
                }
                if (tries_left >= 0) {
                    pin->triesLeft = static_cast<unsigned>(tries_left);
                }
                return true;
            },
            error);
    });
}

// Answers the count itself, so Control's status is dropped and the -1 set at the start is what a
// failed lookup returns. A count of 0 is a real answer. The reason for a -1 is kept as the
// thread's last error.
SIM_API int sim_pin_tries_left(CK_SLOT_ID slot, SimPinKind kind)
{
    int tries = -1;
    Control([&](std::string& error) {
        return Simulator::Instance().Edit(
            [&](World& world, std::string& reason) {
                const Pin* pin = FindPin(world, slot, kind, reason);
                if (pin != nullptr) {
                    tries = static_cast<int>(pin->triesLeft);
                }
                return pin != nullptr;
            },
            error);
    });
    return tries;
}

// Replaces an earlier forced value as a whole and leaves the bits forced by
// sim_force_token_flag_bits in place. Zero is stored as a forced value too; only
// sim_clear_forced_token_flags goes back to having none.
SIM_API int sim_force_token_flags(CK_SLOT_ID slot, CK_FLAGS flags)
{
    return Control([&](std::string& error) {
        return Simulator::Instance().Edit(
            [&](World& world, std::string& reason) {
                Token* token = FindToken(world, slot, reason);
                if (token != nullptr) {
                    token->forcedFlags = flags;
                }
                return token != nullptr;
            },
            error);
    });
}

SIM_API int sim_force_token_flag_bits(CK_SLOT_ID slot, CK_FLAGS set, CK_FLAGS clear)
{
    return Control([&](std::string& error) {
        // Refused before the world is touched. Set 0x5 with clear 0x4 shares 0x4 and fails, for
        // instance.
        if ((set & clear) != 0) {
            error = "a flag cannot be both set and cleared";
            return false;
        }
        return Simulator::Instance().Edit(
            [&](World& world, std::string& reason) {
                Token* token = FindToken(world, slot, reason);
                if (token != nullptr) {
                    // A later forcing of a bit overrides an earlier one.
                    token->forcedSetBits = (token->forcedSetBits & ~clear) | set;
                    // Each mask drops what the other one gains, so no bit ends up in both. With
                    // 0x6 set and 0x1 cleared earlier, a call to set 0x1 and clear 0x2 leaves 0x5
                    // set and 0x2 cleared.
                    token->forcedClearBits = (token->forcedClearBits & ~set) | clear;
                }
                return token != nullptr;
            },
            error);
    });
}

SIM_API int sim_clear_forced_token_flags(CK_SLOT_ID slot)
{
    return Control([&](std::string& error) {
        return Simulator::Instance().Edit(
            [&](World& world, std::string& reason) {
                Token* token = FindToken(world, slot, reason);
                if (token != nullptr) {
                    // A reset and not a zero, because zero would count as forcing every flag off.
                    token->forcedFlags.reset();
                    token->forcedSetBits = 0;
                    token->forcedClearBits = 0;
                }
                return token != nullptr;
            },
            error);
    });
}

// Builds and checks the entry before it looks for the reader, then adds it behind those already
// queued, so several calls script several prompts in order.
SIM_API int sim_queue_keypad(int reader, SimKeypadAction action, const char* first,
                             const char* second)
{
    return Control([&](std::string& error) {
        KeypadEntry entry;
        switch (action) {
        case SIM_KEYPAD_DIGITS:
            if (first == nullptr) {
                error = "digits need at least the first PIN";
                return false;
            }
            entry.first = first;
            // A missing second PIN becomes empty text. The kind is left as KeypadEntry starts out,
            // which is what marks an entry as digits.
            entry.second = second != nullptr ? second : "";
            break;
        case SIM_KEYPAD_CANCEL:
            entry.kind = KeypadEntry::Kind::Cancel;
            break;
        case SIM_KEYPAD_TIMEOUT:
            entry.kind = KeypadEntry::Kind::Timeout;
            break;
        case SIM_KEYPAD_NOT_SUPPORTED:
            entry.kind = KeypadEntry::Kind::NotSupported;
            break;
        // A C caller can pass a number outside the enumeration, so it has to be caught here.
        default:
            error = "unknown keypad action";
            return false;
        }
        return Simulator::Instance().Edit(
            [&](World& world, std::string& reason) {
                Reader* pinpad = FindPinpadReader(world, reader, reason);
                if (pinpad != nullptr) {
                    pinpad->keypad.push_back(std::move(entry));
                }
                return pinpad != nullptr;
            },
            error);
    });
}

// Replaces the reader's earlier delay. It belongs to the reader and not to an entry, so entries
// already queued are not changed.
SIM_API int sim_set_keypad_delay(int reader, unsigned long milliseconds)
{
    return Control([&](std::string& error) {
        return Simulator::Instance().Edit(
            [&](World& world, std::string& reason) {
                Reader* pinpad = FindPinpadReader(world, reader, reason);
                if (pinpad != nullptr) {
                    pinpad->keypadDelay = std::chrono::milliseconds(milliseconds);
                }
                return pinpad != nullptr;
            },
            error);
    });
}

// Sets a flag and does not count, so a single release undoes several holds.
SIM_API int sim_hold_keypad(int reader)
{
    return Control([&](std::string& error) { return SetKeypadHeld(reader, true, error); });
}

SIM_API int sim_release_keypad(int reader)
{
    return Control([&](std::string& error) { return SetKeypadHeld(reader, false, error); });
}

// Answers 1 while prompting, 0 when not, and -1 when the reader cannot be asked.
SIM_API int sim_keypad_prompting(int reader)
{
    std::optional<bool> prompting;
    Control([&](std::string& error) {
        // Has to come before the cast, which would turn -1 into a huge index.
        if (reader < 0) {
            error = "no reader " + std::to_string(reader);
            return false;
        }
        prompting = Simulator::Instance().KeypadPrompting(static_cast<std::size_t>(reader), error);
        // Asks whether there is an answer, not what it is: false is a good answer and must not
        // count as a failure.
        return prompting.has_value();
    });
    return prompting ? (*prompting ? 1 : 0) : -1;
}

} // extern "C"
