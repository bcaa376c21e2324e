#pragma once

#include <optional>

#include <p11-kit/pkcs11.h>

#include "pin/PinOperations.h"

// What tells a change, an unblock and a check apart, as data: the one PIN operation reads
// everything that differs between them from here.
struct PinOperationRules
{
    // Who the typed login secret logs in as: the holder (current PIN) or the security
    // officer (PUK).
    CK_USER_TYPE loginUser;
    // The tries left of that secret, from the token's flags (nullopt: blocked).
    std::optional<int> (*triesLeft)(CK_FLAGS tokenFlags);
    // C_SetPIN takes the login secret again with the new PIN; C_InitPIN only the new PIN.
    bool callTakesLoginSecret;
    // Some middleware (OpenSC among them) logs the security officer in whatever PUK is typed
    // and has the card check it only with the new PIN, so that the call, not the login, is
    // where a wrong or locked PUK shows.
    bool loginSecretJudgedAtCall;
    // On the keypad, the reader collects the login secret at a login of its own before the
    // call (the unblock), or for the login alone (the check); otherwise the call alone
    // collects every secret (the change).
    bool keypadLogsInFirst;
    // A change or an unblock makes its call once logged in. A check has learnt all it asks at
    // the login, which it then logs out.
    bool makesPinCall;
    // After a wrong secret, the holder is asked whether to try again. A check ends there
    // instead and tells the tries the card has left: each new try is the holder's own choice.
    bool offersRetryAfterWrongSecret;
};

const PinOperationRules& RulesOf(PinOperationKind operation);

// The change or unblock itself on a logged-in session. Null secrets of length 0 make the
// reader collect them on its keypad. A check has no such call: CKR_FUNCTION_NOT_SUPPORTED.
CK_RV MakePinCall(CK_FUNCTION_LIST_PTR module, CK_SESSION_HANDLE session,
                  PinOperationKind operation, CK_UTF8CHAR_PTR loginSecret,
                  CK_ULONG loginSecretLength, CK_UTF8CHAR_PTR newPin, CK_ULONG newPinLength);
