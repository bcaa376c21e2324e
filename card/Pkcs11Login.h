#pragma once

#include <p11-kit/pkcs11.h>

// A login on an open session that is logged out when the object goes, on every path, if it
// succeeded. Declared after the session it uses, it ends before the session closes.
class Pkcs11Login
{
public:
    Pkcs11Login(CK_FUNCTION_LIST_PTR module, CK_SESSION_HANDLE session)
        : m_module(module), m_session(session)
    {}
    ~Pkcs11Login() { LogOut(); }

    Pkcs11Login(const Pkcs11Login&) = delete;
    Pkcs11Login& operator=(const Pkcs11Login&) = delete;

    CK_RV LogIn(CK_USER_TYPE user, CK_UTF8CHAR_PTR pin, CK_ULONG pinLength)
    {
        const CK_RV rv = m_module->C_Login(m_session, user, pin, pinLength);
        m_loggedIn = rv == CKR_OK;
        return rv;
    }

    // Ends a successful login now rather than when the object goes.
    void LogOut()
    {
        if (m_loggedIn)
            m_module->C_Logout(m_session);
        m_loggedIn = false;
    }

private:
    CK_FUNCTION_LIST_PTR m_module;
    CK_SESSION_HANDLE m_session;
    bool m_loggedIn = false;
};
