#include "gui/PinPadOperation.h"

#include "pin/PinPadThread.h"

// The result of a keypad call: a thread event whose payload is the module's return value (a
// CK_RV). Allocated while the program starts, before any window exists, so that every pinpad
// dialog and its worker agree on one event type.
wxDEFINE_EVENT(EVT_PINPAD_RESULT, wxThreadEvent);

namespace {

// The module's keypad call runs on this stack, with the reader driver beneath it.
constexpr unsigned int kWorkerStackBytes = 400000;

} // namespace

PinPadOperation::PinPadOperation(wxDialog& dialog, const KeypadCall& call) : m_dialog(dialog)
{
    m_dialog.Bind(EVT_PINPAD_RESULT, &PinPadOperation::OnPinPadResult, this);

    // The result travels as a queued event, never as a call into the dialog. To end the
    // modal loop itself, the worker would have to take the toolkit's GUI lock, which the
    // main thread holds while it runs that very loop, waiting for this result: each thread
    // would wait for the other for ever. wxQueueEvent takes only the dialog's own queue
    // lock and wakes the main loop, so the worker always runs to its end, and the dialog's
    // destruction, which waits for it, always returns.
    wxEvtHandler* handler = &m_dialog;
    const auto queueResult = [handler](CK_RV result) {
        auto* event = new wxThreadEvent(EVT_PINPAD_RESULT);
        event->SetPayload(result);
        wxQueueEvent(handler, event);
    };

    // The worker starts before the dialog shows. A result that comes first waits in the
    // dialog's queue until the modal loop runs.
    m_thread = std::make_unique<PinPadThread>(call, queueResult);
    if (m_thread->CreateWithStack(kWorkerStackBytes) == wxTHREAD_NO_ERROR) {
        // Run() cannot fail on a thread just created.
        m_thread->Run();
        m_threadCreated = true;
        return;
    }

    // The dialog has neither a close box nor a button: without a worker nothing would ever
    // end it. The module was not called, so the operation failed as a whole.
    queueResult(CKR_GENERAL_ERROR);
}

PinPadOperation::~PinPadOperation()
{
    m_dialog.Unbind(EVT_PINPAD_RESULT, &PinPadOperation::OnPinPadResult, this);

    // Wait(), not Delete(): for a joinable thread whose Entry has already returned, Delete()
    // neither joins it nor waits for it to leave the toolkit's exit code, which still uses
    // the object; deleting it then would pull the object from under the thread. The worker
    // never checks for a stop request anyway: it ends when the module returns.
    if (m_threadCreated)
        m_thread->Wait();
    m_thread.reset();
}

void PinPadOperation::OnPinPadResult(wxThreadEvent& event)
{
    m_result = event.GetPayload<CK_RV>();
    m_dialog.EndModal(wxID_OK);
}
