#pragma once

#include <optional>

#include <p11-kit/pkcs11.h>

#include "pin/PinHolder.h"
#include "pin/PinOperationRules.h"
#include "pin/PinOperations.h"
#include "pin/PinOutcome.h"

// A PIN change, unblock or check, on the keyboard or the reader's keypad: read the PIN's state
// from its token, choose the keypad or the keyboard, have the holder enter the secrets, log in
// and act (a check only logs in), and start again when the holder wants another try after a
// wrong secret. Every session opened here is closed and every successful login is followed by
// a logout, on every path; every typed secret is wiped as soon as it has served. What differs
// between a change, an unblock and a check comes from their rules; what the holder sees, from
// the holder side.
class PinOperation
{
public:
    // The module and the holder outlive the operation.
    PinOperation(CK_FUNCTION_LIST_PTR module, const PinRequest& request, PinHolder& holder);

    PinOperation(const PinOperation&) = delete;
    PinOperation& operator=(const PinOperation&) = delete;

    // Runs the operation to its end, which the holder has been told when this returns.
    PinOutcome Run();

private:
    struct TokenState
    {
        std::optional<int> triesLeft; // nullopt: blocked
        bool keypad;
    };

    enum class Next
    {
        Finish,
        TryAgain,
        UseKeyboard
    };
    // Where one turn of the operation leads; the outcome when it finishes.
    struct Step
    {
        Next next;
        PinOutcome outcome{PinOutcomeKind::Done};
    };

    // The PIN's slot must still be on the card's reader. Card reading placed it there, but
    // readers can come and go before the holder asks for a PIN operation, and another
    // reader's card must never receive this holder's secrets.
    CK_RV CheckSlotOnCardReader();
    TokenState ReadTokenState();
    Step Attempt();
    Step KeypadEntry(int triesLeft);
    Step KeyboardEntry(int triesLeft);
    // What a refused or locked secret leads to; nullopt for any other answer.
    std::optional<Step> AfterRefusedSecret(CK_RV rv, PinEntryWay way);
    // A wrong PIN where no retry is offered: the end, with the tries the token now reports,
    // or locked when it reports none.
    Step FinishWrongSecret(CK_RV rv, PinEntryWay way);
    // How a change or unblock that did not succeed ended, from the module's answer to it.
    static PinOutcomeKind CallFailure(CK_RV rv);
    // Tells the holder the outcome, which ends the operation.
    Step Finish(const PinOutcome& outcome);

    CK_FUNCTION_LIST_PTR m_module;
    PinRequest m_request;
    const PinOperationRules& m_rules;
    PinHolder& m_holder;
};
