#pragma once

#include <optional>

#include <p11-kit/pkcs11.h>

#include "card/CardGoneAnswers.h"
#include "pin/PinOperations.h"

// How a PIN operation ended. The window says each in its own words; the operation only
// tells which it was.
enum class PinOutcomeKind
{
    Done,
    // The holder closed the dialog, or pressed the keypad's cancel key.
    Cancelled,
    // The secret that would log in has no tries left.
    Blocked,
    // The card refused the PIN or PUK and the holder did not want another try; at a check,
    // which offers none, the card refused the PIN.
    WrongSecret,
    // The card refused the PIN or PUK and will take none any more.
    Locked,
    // The PIN's slot could not be shown to be on the card's reader: it may hold another card.
    SlotNotOnCardReader,
    SessionFailed,
    LoginFailed,
    // The change or unblock itself was refused, or failed (its return value tells).
    CallFailed,
    // The change or unblock went to the card, but what came back says nothing of it: the card
    // went, the reader or the card stack failed. The card may have carried the command out
    // and lost only its answer, so it may hold the new PIN or the old one.
    AnswerLost
};

// Whether the module's answer to the change or unblock itself leaves open whether the card
// carried it out.
inline bool AnswerMayBeLost(CK_RV rv)
{
    return CardMayHaveGone(rv);
}

struct PinOutcome
{
    PinOutcomeKind kind;
    // The module's answer that ended the operation; CKR_OK when none did (Done, Blocked).
    CK_RV rv = CKR_OK;
    PinEntryWay way = PinEntryWay::Keyboard;
    // After a wrong PIN at a check: the tries the card has left, as its token tells them
    // once the PIN was refused; nullopt when the token could not tell, and at every other end.
    std::optional<int> triesLeft = std::nullopt;

    bool operator==(const PinOutcome&) const = default;
};
