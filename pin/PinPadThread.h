#pragma once

#include <wx/event.h>
#include <wx/thread.h>

#include <p11-kit/pkcs11.h>

// The result of a keypad operation: a thread event whose payload is the module's return
// value (a CK_RV). Allocated once, at the program's start.
wxDECLARE_EVENT(EVT_PINPAD_RESULT, wxThreadEvent);

// Makes the one blocking module call sequence of a pinpad change or unblock, which returns
// only once the holder has finished on the reader's keypad, and posts its return value to
// the handler as EVT_PINPAD_RESULT. Joinable: its owner waits for it and deletes it.
//
// The module is initialised without locking callbacks. Calling it from here is safe only
// because the main thread makes no module call from the start of this thread until the
// result has arrived: the session is opened before and closed after the pinpad dialog.
class PinPadThread final : public wxThread
{
public:
    // The module is the one the session belongs to; it outlives the thread.
    PinPadThread(CK_FUNCTION_LIST_PTR module, CK_SESSION_HANDLE session, bool unblock);
    ~PinPadThread() override;

    // Remembers where the result goes, then creates the system thread with a stack of
    // stackSize bytes. Run() starts it.
    wxThreadError CreateWithHandler(wxEvtHandler* handler, unsigned int stackSize);

    // Lets a test stand in for the system's thread creation (nullptr: the system's again),
    // to see what a pinpad dialog does when no thread can be had.
    using ThreadCreation = wxThreadError (*)(wxThread& thread, unsigned int stackSize);
    static void ReplaceThreadCreationForTesting(ThreadCreation creation);

protected:
    ExitCode Entry() override;

private:
    CK_RV CallModule() const;

    wxEvtHandler* m_handler = nullptr; // not owned: the dialog that waits for the result
    const CK_FUNCTION_LIST_PTR m_module;
    const bool m_unblock;
    const CK_SESSION_HANDLE m_session;
};
