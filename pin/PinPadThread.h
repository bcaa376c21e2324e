#pragma once

#include <functional>

#include <wx/thread.h>

#include <p11-kit/pkcs11.h>

#include "pin/KeypadCall.h"

// Makes the keypad call of a pinpad change or unblock, which returns only once the holder
// has finished on the reader's keypad, and hands its return value to the completion given,
// on this thread. Joinable: its owner waits for it and deletes it.
//
// The module is initialised without locking callbacks. Calling it from here is safe only
// because the main thread makes no module call from the start of this thread until the
// result has arrived: the session is opened before and closed after the pinpad dialog.
class PinPadThread final : public wxThread
{
public:
    // Called once, on the worker, with the module's return value. It must not touch the
    // windows: it runs while the main thread may be in the dialog's modal loop.
    using Completion = std::function<void(CK_RV)>;

    // The call's module outlives the thread.
    PinPadThread(const KeypadCall& call, Completion completion);
    ~PinPadThread() override;

    // Creates the system thread with a stack of stackSize bytes. Run() starts it.
    wxThreadError CreateWithStack(unsigned int stackSize);

    // Lets a test stand in for the system's thread creation (nullptr: the system's again),
    // to see what a pinpad dialog does when no thread can be had.
    using ThreadCreation = wxThreadError (*)(wxThread& thread, unsigned int stackSize);
    static void ReplaceThreadCreationForTesting(ThreadCreation creation);

protected:
    ExitCode Entry() override;

private:
    const KeypadCall m_call;
    const Completion m_completion;
};
