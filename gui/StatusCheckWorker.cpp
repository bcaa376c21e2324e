#include "gui/StatusCheckWorker.h"

#include <wx/thread.h>

wxDEFINE_EVENT(EVT_STATUS_CHECK_RESULT, wxThreadEvent);

namespace {

void QueueResult(wxEvtHandler& handler, const StatusCheckResult& result)
{
    // wxQueueEvent takes only the handler's queue lock, never the toolkit's, which the main
    // thread may hold while it waits for this thread to end.
    auto* event = new wxThreadEvent(EVT_STATUS_CHECK_RESULT);
    event->SetPayload(result);
    wxQueueEvent(&handler, event);
}

} // namespace

class StatusCheckThread : public wxThread
{
public:
    StatusCheckThread(wxEvtHandler& handler, StatusCheckRequest request, const CancelSignal& cancel)
        : wxThread(wxTHREAD_JOINABLE), m_handler(handler), m_request(std::move(request)),
          m_cancel(cancel)
    {}

protected:
    ExitCode Entry() override
    {
        const StatusCheckResult result = RunStatusCheck(m_request, m_cancel);
        if (!m_cancel.IsRaised())
            QueueResult(m_handler, result);
        return nullptr;
    }

private:
    wxEvtHandler& m_handler;
    const StatusCheckRequest m_request;
    const CancelSignal& m_cancel;
};

StatusCheckWorker::StatusCheckWorker(wxEvtHandler& handler, StatusCheckRequest request)
    : m_thread(std::make_unique<StatusCheckThread>(handler, std::move(request), m_cancel))
{
    if (m_thread->Create() == wxTHREAD_NO_ERROR && m_thread->Run() == wxTHREAD_NO_ERROR) {
        m_threadRunning = true;
        return;
    }
    StatusCheckResult result;
    result.failure = CheckFailure::CouldNotStart;
    result.logLines.push_back(DescribeResultForLog(result));
    QueueResult(handler, result);
}

StatusCheckWorker::~StatusCheckWorker()
{
    m_cancel.Raise();
    // Wait(), not Delete(): the thread is joinable and must be joined before its object goes.
    if (m_threadRunning)
        m_thread->Wait();
    m_thread.reset();
}
