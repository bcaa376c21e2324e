#pragma once

#include <memory>

#include <wx/event.h>

#include "status/CancelSignal.h"
#include "status/StatusCheck.h"

class StatusCheckThread;

// The status check's result, queued to the handler the worker was given: a thread event whose
// payload is a StatusCheckResult.
wxDECLARE_EVENT(EVT_STATUS_CHECK_RESULT, wxThreadEvent);

// Runs one status check on a thread of its own, which makes no module call: the card's CA
// certificates are in the request already. The result travels as a queued event, never as a
// call into a window. Destroying the worker cancels the check and waits for the thread, which
// the cancel signal ends at its next wait on the network, so a dialog or a window that goes
// away in the middle of a check takes the check with it and nothing reaches it afterwards.
class StatusCheckWorker
{
public:
    StatusCheckWorker(wxEvtHandler& handler, StatusCheckRequest request);
    ~StatusCheckWorker();

    StatusCheckWorker(const StatusCheckWorker&) = delete;
    StatusCheckWorker& operator=(const StatusCheckWorker&) = delete;

private:
    CancelSignal m_cancel;
    std::unique_ptr<StatusCheckThread> m_thread;
    bool m_threadRunning = false;
};
