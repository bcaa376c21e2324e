/*
 * Implements the life of a PIN's retry counter: VerifyPin spends and restores tries, ReplacePin
 * sets a new value with a full counter, and StateFlags turns the counter into token flags. All
 * state lives in the Pin passed in, and nothing here locks it, so the caller must keep other
 * threads away from it.
 */
#include "Pin.h"

namespace sim {

CK_RV VerifyPin(Pin& pin, std::string_view candidate, WrongLength wrongLength)
{
    // Must come first: it refuses even the right PIN once locked, and it keeps the decrement below
    // from wrapping an unsigned 0.
    if (pin.Locked()) {
        return CKR_PIN_LOCKED;
    }
    // Otherwise the card sees it, and since the value fits the rule it is simply wrong.
    if (!pin.LengthAllowed(candidate.size()) && wrongLength == WrongLength::LengthRange) {
        return CKR_PIN_LEN_RANGE;
    }
    if (candidate != pin.value) {
        --pin.triesLeft;
        return CKR_PIN_INCORRECT;
    }
    pin.triesLeft = pin.maxTries;
    return CKR_OK;
}

// Neither the old value nor the lock is checked here, so a PIN with 0 tries left becomes usable
// again; whether the change is permitted is for the caller to settle.
CK_RV ReplacePin(Pin& pin, std::string_view newValue)
{
    if (!pin.LengthAllowed(newValue.size())) {
        return CKR_PIN_LEN_RANGE;
    }
    pin.value = newValue;
    pin.triesLeft = pin.maxTries;
    return CKR_OK;
}

CK_FLAGS StateFlags(const Pin& pin, const PinStateFlags& kinds, PinFlagStyle style)
{
    // With a maximum of 3, this is 0 at 3 tries left and the low-count flag at 2, 1 and 0. The
    // styles below differ in what they make of the last two.
    const CK_FLAGS countLow = pin.triesLeft < pin.maxTries ? kinds.countLow : 0;
    switch (style) {
    case PinFlagStyle::Exclusive:
        if (pin.triesLeft == 0) {
            return kinds.locked;
        }
        return pin.triesLeft == 1 ? kinds.finalTry : countLow;
    case PinFlagStyle::Cumulative:
        if (pin.triesLeft == 0) {
            return countLow | kinds.locked;
        }
        return pin.triesLeft == 1 ? countLow | kinds.finalTry : countLow;
    case PinFlagStyle::CountOnly:
        return countLow;
    case PinFlagStyle::FinalAtZero:
        // One try left and none left look the same in this style, so a reader of the flags cannot
        // tell a locked PIN from one with a last try.
        return pin.triesLeft <= 1 ? kinds.finalTry : countLow;
    }
    return 0;
}

} // namespace sim
