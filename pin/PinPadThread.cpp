#include "pin/PinPadThread.h"

namespace {
PinPadThread::ThreadCreation threadCreation = nullptr;
}

PinPadThread::PinPadThread(CK_FUNCTION_LIST_PTR module, CK_SESSION_HANDLE session, bool unblock)
    : wxThread(wxTHREAD_JOINABLE), m_module(module), m_unblock(unblock), m_session(session)
{}

PinPadThread::~PinPadThread() = default;

wxThreadError PinPadThread::CreateWithHandler(wxEvtHandler* handler, unsigned int stackSize)
{
    m_handler = handler;
    if (threadCreation)
        return threadCreation(*this, stackSize);
    return Create(stackSize);
}

void PinPadThread::ReplaceThreadCreationForTesting(ThreadCreation creation)
{
    threadCreation = creation;
}

wxThread::ExitCode PinPadThread::Entry()
{
    const CK_RV result = CallModule();

    // The result travels as a queued event, never as a call into the dialog. To end the
    // modal loop itself, this thread would have to take the toolkit's GUI lock, which the
    // main thread holds while it runs that very loop, waiting for this result: each thread
    // would wait for the other for ever. wxQueueEvent takes only the dialog's own queue
    // lock and wakes the main loop, so this thread always runs to its end, and the dialog's
    // destruction, which waits for it, always returns.
    wxThreadEvent event(EVT_PINPAD_RESULT);
    event.SetPayload(result);
    if (m_handler)
        wxQueueEvent(m_handler, event.Clone());
    return 0;
}

CK_RV PinPadThread::CallModule() const
{
    CK_FUNCTION_LIST_PTR module = m_module;
    // Null PINs of length 0 make the reader collect them on its keypad.
    if (!m_unblock)
        return module->C_SetPIN(m_session, nullptr, 0, nullptr, 0);

    // No logout afterwards: the flow closes the session as soon as the dialog has ended,
    // which ends the login too.
    const CK_RV login = module->C_Login(m_session, CKU_SO, nullptr, 0);
    if (login != CKR_OK)
        return login;
    return module->C_InitPIN(m_session, nullptr, 0);
}
