#pragma once

#include "CardWorld.h"
#include "SimControl.h"

#include <exception>
#include <string>

namespace sim {

// What the exported control functions share: the calling thread's last failure, the way a
// control step answers C callers, and finding what a control function names.

// The text sim_last_error() hands out for the calling thread.
std::string& LastControlError();

// Runs a control step that answers true or false with a reason, and turns it into 0 or -1
// for C callers. Nothing thrown inside gets out.
template <typename Step> int Control(Step&& step) noexcept
{
    try {
        std::string error;
        if (step(error)) {
            LastControlError().clear();
            return 0;
        }
        LastControlError() = error;
    } catch (const std::exception& failure) {
        LastControlError() = failure.what();
    } catch (...) {
        LastControlError() = "unexpected failure";
    }
    return -1;
}

// Each finds what a control function names in the world, or gives the reason it cannot.

// A PIN of the token in the slot, or the card's PUK.
Pin* FindPin(World& world, CK_SLOT_ID slot, SimPinKind kind, std::string& error);
Token* FindToken(World& world, CK_SLOT_ID slot, std::string& error);
// A card reader by its index; the hotplug placeholder is none.
Reader* FindReader(World& world, int index, std::string& error);
Reader* FindPinpadReader(World& world, int index, std::string& error);

} // namespace sim
