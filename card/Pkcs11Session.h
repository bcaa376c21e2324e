#pragma once

#include <p11-kit/pkcs11.h>

// A PKCS#11 session that is closed when the object goes, on every path. The result of the
// close is of no interest: there is nothing left to do with a session that will not close.
class Pkcs11Session
{
public:
    explicit Pkcs11Session(CK_FUNCTION_LIST_PTR module) : m_module(module) {}
    ~Pkcs11Session() { Close(); }

    Pkcs11Session(const Pkcs11Session&) = delete;
    Pkcs11Session& operator=(const Pkcs11Session&) = delete;

    // Opens a session on the slot, without callbacks; CKF_SERIAL_SESSION is always set.
    CK_RV Open(CK_SLOT_ID slot, CK_FLAGS flags = 0)
    {
        Close();
        const CK_RV rv =
            m_module->C_OpenSession(slot, CKF_SERIAL_SESSION | flags, nullptr, nullptr, &m_handle);
        m_open = rv == CKR_OK;
        return rv;
    }

    void Close()
    {
        if (m_open)
            m_module->C_CloseSession(m_handle);
        m_open = false;
    }

    CK_SESSION_HANDLE Handle() const { return m_handle; }

private:
    CK_FUNCTION_LIST_PTR m_module;
    CK_SESSION_HANDLE m_handle = CK_INVALID_HANDLE;
    bool m_open = false;
};
