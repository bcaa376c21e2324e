#pragma once

#include <memory>

#include <wx/dialog.h>

#include <p11-kit/pkcs11.h>

class PinPadThread;

// The keypad operation that a pinpad dialog stands for. Built with the dialog, it starts the
// worker that makes the blocking module call; the worker's result ends the dialog's modal
// loop, so that ShowModal returns the module's value unchanged. Destroyed with the dialog, it
// waits for the worker and deletes it.
//
// The session stays the flow's: opened before the dialog, closed after ShowModal returns.
class PinPadOperation
{
public:
    PinPadOperation(wxDialog& dialog, CK_SESSION_HANDLE session, bool unblock);
    ~PinPadOperation();

    PinPadOperation(const PinPadOperation&) = delete;
    PinPadOperation& operator=(const PinPadOperation&) = delete;

private:
    void OnPinPadResult(wxCommandEvent& event);

    wxDialog& m_dialog;
    std::unique_ptr<PinPadThread> m_thread;
    bool m_threadCreated = false;
};
