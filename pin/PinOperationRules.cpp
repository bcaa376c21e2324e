/*
 * Keeps one constant set of rules per kind of PIN operation and hands it out by reference, so
 * callers branch on data instead of on the kind. The PIN call reads the same rules to pick its
 * module function, which keeps it in step with a caller that has already wiped a login secret the
 * call does not take. The rules have static storage, so a reference to them may be kept.
 */
#include "pin/PinOperationRules.h"

#include "pin/PinTries.h"

namespace {

const PinOperationRules kChange{
    .loginUser = CKU_USER,
    .triesLeft = UserPinTriesLeft,
    .callTakesLoginSecret = true,
    .loginSecretJudgedAtCall = false,
    .keypadLogsInFirst = false,
    .makesPinCall = true,
    .offersRetryAfterWrongSecret = true,
};

const PinOperationRules kUnblock{
    .loginUser = CKU_SO,
    .triesLeft = PukTriesLeft,
    .callTakesLoginSecret = false,
    .loginSecretJudgedAtCall = true,
    .keypadLogsInFirst = true,
    .makesPinCall = true,
    .offersRetryAfterWrongSecret = true,
};

const PinOperationRules kCheck{
    .loginUser = CKU_USER,
    .triesLeft = UserPinTriesLeft,
    .callTakesLoginSecret = false,
    .loginSecretJudgedAtCall = false,
    // The keypad's login is the whole check.
    .keypadLogsInFirst = true,
    .makesPinCall = false,
    .offersRetryAfterWrongSecret = false,
};

} // namespace

const PinOperationRules& RulesOf(PinOperationKind operation)
{
    switch (operation) {
    case PinOperationKind::Change:
        return kChange;
    case PinOperationKind::Unblock:
        return kUnblock;
    case PinOperationKind::Check:
        break;
    }
    // Check leaves the switch to end here, so a value outside the enum would also get the rules
    // that make no PIN call.
    return kCheck;
}

CK_RV MakePinCall(CK_FUNCTION_LIST_PTR module, CK_SESSION_HANDLE session,
                  PinOperationKind operation, CK_UTF8CHAR_PTR loginSecret,
                  CK_ULONG loginSecretLength, CK_UTF8CHAR_PTR newPin, CK_ULONG newPinLength)
{
    // Has to come first: a check also has callTakesLoginSecret false and would otherwise reach
    // C_InitPIN.
    if (!RulesOf(operation).makesPinCall)
        return CKR_FUNCTION_NOT_SUPPORTED;
    if (RulesOf(operation).callTakesLoginSecret)
        return module->C_SetPIN(session, loginSecret, loginSecretLength, newPin, newPinLength);
    return module->C_InitPIN(session, newPin, newPinLength);
}
