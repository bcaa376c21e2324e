#include "gui/MyStatusCheckBusyDlg.h"

#include "gui/AccessibleNames.h"
#include "gui/StatusCheckWorker.h"

namespace {

constexpr int kPulseMilliseconds = 100;

} // namespace

MyStatusCheckBusyDlg::MyStatusCheckBusyDlg(wxWindow* parent, StatusCheckRequest request)
    : StatusCheckBusyDlg(parent), m_pulse(this)
{
    NameControlsForAssistiveTechnologies(*this);
    Bind(EVT_STATUS_CHECK_RESULT, &MyStatusCheckBusyDlg::OnResult, this);
    Bind(wxEVT_CLOSE_WINDOW, &MyStatusCheckBusyDlg::OnClose, this);
    Bind(wxEVT_TIMER, &MyStatusCheckBusyDlg::OnPulse, this);
    m_gaugeActivity->Pulse();
    m_pulse.Start(kPulseMilliseconds);
    // A result that comes before the modal loop runs waits in the dialog's queue.
    m_worker = std::make_unique<StatusCheckWorker>(*this, std::move(request));
}

MyStatusCheckBusyDlg::~MyStatusCheckBusyDlg()
{
    m_pulse.Stop();
    // Cancels the check and waits for its thread before the dialog, its handler, goes.
    m_worker.reset();
    Unbind(wxEVT_TIMER, &MyStatusCheckBusyDlg::OnPulse, this);
    Unbind(wxEVT_CLOSE_WINDOW, &MyStatusCheckBusyDlg::OnClose, this);
    Unbind(EVT_STATUS_CHECK_RESULT, &MyStatusCheckBusyDlg::OnResult, this);
}

// The loop ends at once; the check is cancelled when the dialog goes, right after.
void MyStatusCheckBusyDlg::OnCancelClicked(wxCommandEvent&)
{
    if (IsModal())
        EndModal(wxID_CANCEL);
}

void MyStatusCheckBusyDlg::OnClose(wxCloseEvent&)
{
    if (IsModal())
        EndModal(wxID_CANCEL);
}

void MyStatusCheckBusyDlg::OnResult(wxThreadEvent& event)
{
    m_result = event.GetPayload<StatusCheckResult>();
    if (IsModal())
        EndModal(wxID_OK);
}

void MyStatusCheckBusyDlg::OnPulse(wxTimerEvent&)
{
    m_gaugeActivity->Pulse();
}
