#pragma once

#include <p11-kit/pkcs11.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace sim {

// A PIN as the card keeps it: its value, a retry counter and the length rule that the
// middleware enforces before the PIN reaches the card.
struct Pin
{
    std::string value;
    unsigned triesLeft = 3;
    unsigned maxTries = 3;
    std::size_t minLength = 4;
    std::size_t maxLength = 12;

    bool Locked() const { return triesLeft == 0; }
    bool LengthAllowed(std::size_t length) const
    {
        return length >= minLength && length <= maxLength;
    }
};

// What a PIN to be verified gets when its length lies outside the rule. Some middleware
// refuses it before the card sees it; other middleware passes it on, and the card counts it
// as a wrong PIN.
enum class WrongLength
{
    LengthRange, // CKR_PIN_LEN_RANGE, no try lost
    Incorrect    // CKR_PIN_INCORRECT, one try less
};

// Checks a candidate against the PIN the way the card does: a locked PIN is refused
// before anything else, a length outside the rule as wrongLength says, a wrong value costs
// one try and a right one restores them all. Answers CKR_OK, CKR_PIN_LOCKED,
// CKR_PIN_LEN_RANGE or CKR_PIN_INCORRECT. The try that uses up the counter still answers
// CKR_PIN_INCORRECT; only later attempts see CKR_PIN_LOCKED.
CK_RV VerifyPin(Pin& pin, std::string_view candidate, WrongLength wrongLength);

// Gives the PIN a new value with a full counter (C_SetPIN, C_InitPIN); CKR_PIN_LEN_RANGE
// leaves it as it was.
CK_RV ReplacePin(Pin& pin, std::string_view newValue);

// The three PIN state flags of one PIN in CK_TOKEN_INFO.
struct PinStateFlags
{
    CK_FLAGS countLow;
    CK_FLAGS finalTry;
    CK_FLAGS locked;
};
inline constexpr PinStateFlags kUserPinFlags{CKF_USER_PIN_COUNT_LOW, CKF_USER_PIN_FINAL_TRY,
                                             CKF_USER_PIN_LOCKED};
inline constexpr PinStateFlags kSoPinFlags{CKF_SO_PIN_COUNT_LOW, CKF_SO_PIN_FINAL_TRY,
                                           CKF_SO_PIN_LOCKED};

// How a middleware describes a PIN's counter in the token flags; modules differ.
enum class PinFlagStyle
{
    // COUNT_LOW after a wrong entry while more than one try is left, FINAL_TRY alone with
    // one try left, LOCKED alone at zero.
    Exclusive,
    // COUNT_LOW from the first wrong entry on, kept beside FINAL_TRY and LOCKED.
    Cumulative,
    // COUNT_LOW from the first wrong entry on, even at zero; never FINAL_TRY or LOCKED.
    CountOnly,
    // As Exclusive, but FINAL_TRY instead of LOCKED at zero.
    FinalAtZero
};

// The flags that describe the counter; none while every try is left.
CK_FLAGS StateFlags(const Pin& pin, const PinStateFlags& kinds, PinFlagStyle style);

} // namespace sim
