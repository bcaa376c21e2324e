#include "Pin.h"

namespace sim {

CK_RV VerifyPin(Pin& pin, std::string_view candidate)
{
    if (pin.Locked()) {
        return CKR_PIN_LOCKED;
    }
    if (!pin.LengthAllowed(candidate.size())) {
        return CKR_PIN_LEN_RANGE;
    }
    if (candidate != pin.value) {
        --pin.triesLeft;
        return CKR_PIN_INCORRECT;
    }
    pin.triesLeft = pin.maxTries;
    return CKR_OK;
}

CK_RV ReplacePin(Pin& pin, std::string_view newValue)
{
    if (!pin.LengthAllowed(newValue.size())) {
        return CKR_PIN_LEN_RANGE;
    }
    pin.value = newValue;
    pin.triesLeft = pin.maxTries;
    return CKR_OK;
}

CK_FLAGS StateFlags(const Pin& pin, const PinStateFlags& kinds)
{
    if (pin.triesLeft == 0) {
        return kinds.locked;
    }
    if (pin.triesLeft == 1) {
        return kinds.finalTry;
    }
    return pin.triesLeft < pin.maxTries ? kinds.countLow : 0;
}

} // namespace sim
