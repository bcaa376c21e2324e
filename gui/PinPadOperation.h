#pragma once

#include <memory>

#include <wx/dialog.h>

#include <p11-kit/pkcs11.h>

#include "pin/KeypadCall.h"

class PinPadThread;

// The keypad operation that a pinpad dialog stands for. Built with the dialog, it starts the
// worker that makes the blocking keypad call; the worker's result is kept as the module gave
// it and ends the dialog's modal loop. Destroyed with the dialog, it waits for the worker and
// deletes it.
//
// The session stays the PIN operation's: opened before the dialog, closed after ShowModal
// returns.
class PinPadOperation
{
public:
    PinPadOperation(wxDialog& dialog, const KeypadCall& call);
    ~PinPadOperation();

    // The module's return value, once the dialog's modal loop has ended.
    CK_RV Result() const { return m_result; }

    PinPadOperation(const PinPadOperation&) = delete;
    PinPadOperation& operator=(const PinPadOperation&) = delete;

private:
    void OnPinPadResult(wxThreadEvent& event);

    wxDialog& m_dialog;
    // Until the worker answers, what the operation would be if it never could.
    CK_RV m_result = CKR_GENERAL_ERROR;
    std::unique_ptr<PinPadThread> m_thread;
    bool m_threadCreated = false;
};
