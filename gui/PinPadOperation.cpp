#include "gui/PinPadOperation.h"

#include "pin/PinPadThread.h"

namespace {

// The module's keypad call runs on this stack, with the reader driver beneath it.
constexpr unsigned int kWorkerStackBytes = 400000;

} // namespace

PinPadOperation::PinPadOperation(wxDialog& dialog, CK_FUNCTION_LIST_PTR module,
                                 CK_SESSION_HANDLE session, bool unblock)
    : m_dialog(dialog)
{
    m_dialog.Bind(EVT_PINPAD_RESULT, &PinPadOperation::OnPinPadResult, this);

    // The worker starts before the dialog shows. A result that comes first waits in the
    // dialog's queue until the modal loop runs.
    m_thread = std::make_unique<PinPadThread>(module, session, unblock);
    if (m_thread->CreateWithHandler(&m_dialog, kWorkerStackBytes) == wxTHREAD_NO_ERROR) {
        // Run() cannot fail on a thread just created.
        m_thread->Run();
        m_threadCreated = true;
        return;
    }

    // The dialog has neither a close box nor a button: without a worker nothing would ever
    // end it. The module was not called, so the operation failed as a whole.
    auto* failed = new wxThreadEvent(EVT_PINPAD_RESULT);
    failed->SetPayload<CK_RV>(CKR_GENERAL_ERROR);
    wxQueueEvent(&m_dialog, failed);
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
