#pragma once

#include <memory>
#include <optional>

#include <wx/timer.h>

#include "gui/StatusCheckBusyDlg.h"
#include "status/StatusCheck.h"

class StatusCheckWorker;

// Runs one status check while it shows, with the bar moving: the check's result ends the
// modal loop with wxID_OK; Cancel, Escape or the close box end it at once with wxID_CANCEL and
// leave the check to be cancelled, its result dropped. The window under the dialog keeps
// drawing meanwhile: the check's network waits are on the worker's thread.
class MyStatusCheckBusyDlg : public StatusCheckBusyDlg
{
public:
    MyStatusCheckBusyDlg(wxWindow* parent, StatusCheckRequest request);
    ~MyStatusCheckBusyDlg() override;

    // The check's result, once the modal loop ended with wxID_OK.
    const std::optional<StatusCheckResult>& Result() const { return m_result; }

protected:
    void OnCancelClicked(wxCommandEvent& event) override;

private:
    void OnResult(wxThreadEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnPulse(wxTimerEvent& event);

    std::optional<StatusCheckResult> m_result;
    wxTimer m_pulse;
    std::unique_ptr<StatusCheckWorker> m_worker;
};
