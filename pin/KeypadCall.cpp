#include "pin/KeypadCall.h"

#include "pin/PinOperationRules.h"

CK_RV KeypadCall::Make() const
{
    const PinOperationRules& rules = RulesOf(m_operation);
    if (rules.keypadLogsInFirst) {
        // No logout afterwards: the operation closes the session as soon as the dialog has
        // ended, which ends the login too.
        const CK_RV login = m_module->C_Login(m_session, rules.loginUser, nullptr, 0);
        if (login != CKR_OK)
            return login;
    }
    // The login was the whole check; the operation logs it out once the dialog has ended.
    if (!rules.makesPinCall)
        return CKR_OK;
    // Null PINs of length 0 make the reader collect them on its keypad.
    return MakePinCall(m_module, m_session, m_operation, nullptr, 0, nullptr, 0);
}
