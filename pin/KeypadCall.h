#pragma once

#include <p11-kit/pkcs11.h>

#include "pin/PinOperations.h"

// The one blocking module call sequence of a change, unblock or check on the reader's keypad,
// which returns only once the holder has finished there. The operation opens the session before
// and closes it after; the keypad dialog has it made on a worker thread while it shows.
class KeypadCall
{
public:
    KeypadCall(CK_FUNCTION_LIST_PTR module, CK_SESSION_HANDLE session, PinOperationKind operation)
        : m_module(module), m_session(session), m_operation(operation)
    {}

    // The module's return value: that of the keypad's login when the card refused it, or
    // when the login was the whole check; otherwise that of the change or unblock.
    CK_RV Make() const;

    PinOperationKind Operation() const { return m_operation; }

private:
    CK_FUNCTION_LIST_PTR m_module;
    CK_SESSION_HANDLE m_session;
    PinOperationKind m_operation;
};
