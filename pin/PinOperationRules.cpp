#include "pin/PinOperationRules.h"

#include "pin/PinTries.h"

namespace {

const PinOperationRules kChange{
    .loginUser = CKU_USER,
    .triesLeft = UserPinTriesLeft,
    .callTakesLoginSecret = true,
    .loginSecretJudgedAtCall = false,
    .keypadLogsInFirst = false,
};

const PinOperationRules kUnblock{
    .loginUser = CKU_SO,
    .triesLeft = PukTriesLeft,
    .callTakesLoginSecret = false,
    .loginSecretJudgedAtCall = true,
    .keypadLogsInFirst = true,
};

} // namespace

const PinOperationRules& RulesOf(PinOperationKind operation)
{
    return operation == PinOperationKind::Change ? kChange : kUnblock;
}

CK_RV MakePinCall(CK_FUNCTION_LIST_PTR module, CK_SESSION_HANDLE session,
                  PinOperationKind operation, CK_UTF8CHAR_PTR loginSecret,
                  CK_ULONG loginSecretLength, CK_UTF8CHAR_PTR newPin, CK_ULONG newPinLength)
{
    if (RulesOf(operation).callTakesLoginSecret)
        return module->C_SetPIN(session, loginSecret, loginSecretLength, newPin, newPinLength);
    return module->C_InitPIN(session, newPin, newPinLength);
}
