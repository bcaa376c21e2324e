#pragma once

#include <p11-kit/pkcs11.h>

// Whether a module's answer is one it gives when the card, its reader or the card stack went
// away during a call (or when something failed that it cannot name): the return value then
// tells the holder nothing to do, and a command the call sent may or may not have reached
// the card. A refusal the card gave (a wrong PIN, a PIN it does not take) is not among them.
inline bool CardMayHaveGone(CK_RV rv)
{
    switch (rv) {
    case CKR_DEVICE_REMOVED:
    case CKR_TOKEN_NOT_PRESENT:
    case CKR_DEVICE_ERROR:
    case CKR_GENERAL_ERROR:
    case CKR_FUNCTION_FAILED:
    case CKR_SESSION_HANDLE_INVALID:
    case CKR_SESSION_CLOSED:
        return true;
    default:
        return false;
    }
}
