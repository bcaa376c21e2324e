/*
 * Reads a number of tries out of token flags, with one shared function for the user PIN and the
 * PUK, which differ only in the flags passed in.
 */
#include "pin/PinTries.h"

namespace {

// Filled by position below, and all three members have one type, so a swapped order would still
// compile.
struct PinStateFlags
{
    CK_FLAGS finalTry;
    CK_FLAGS countLow;
    CK_FLAGS locked;
};

std::optional<int> TriesLeft(CK_FLAGS tokenFlags, const PinStateFlags& pin)
{
    // With final try and count low both raised the answer is 1; testing count low first would give
    // 2.
    if (tokenFlags & pin.finalTry)
        return 1;
    if (tokenFlags & pin.countLow)
        return 2;
    if (tokenFlags & pin.locked)
        return std::nullopt;
    // Cards start with three tries; a count that is not low is shown as that.
    return 3;
}

} // namespace

std::optional<int> UserPinTriesLeft(CK_FLAGS tokenFlags)
{
    return TriesLeft(tokenFlags,
                     {CKF_USER_PIN_FINAL_TRY, CKF_USER_PIN_COUNT_LOW, CKF_USER_PIN_LOCKED});
}

std::optional<int> PukTriesLeft(CK_FLAGS tokenFlags)
{
    return TriesLeft(tokenFlags, {CKF_SO_PIN_FINAL_TRY, CKF_SO_PIN_COUNT_LOW, CKF_SO_PIN_LOCKED});
}

bool UserPinCountReported(CK_FLAGS tokenFlags)
{
    return (tokenFlags & (CKF_USER_PIN_FINAL_TRY | CKF_USER_PIN_COUNT_LOW | CKF_USER_PIN_LOCKED)) !=
           0;
}
