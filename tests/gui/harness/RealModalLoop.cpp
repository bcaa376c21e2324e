#include "RealModalLoop.h"

#include <algorithm>
#include <exception>
#include <memory>

#include <gtest/gtest.h>
#include <wx/timer.h>

#include "TimeLimits.h"
namespace real_modal_loop {

namespace {

using Clock = std::chrono::steady_clock;

// A step is tried this often; short enough that the test acts as soon as the state it waits
// for is there, long enough to leave the loop free for the dialog's own events.
constexpr int kPollMilliseconds = 10;

// Performs one dialog's script from a timer, which fires only while the dialog's modal loop
// (or a loop nested in it) runs.
class ScriptRunner : public wxTimer
{
public:
    ScriptRunner(wxDialog& dialog, Script script)
        : m_dialog(dialog), m_description("the dialog \"" + dialog.GetTitle().utf8_string() + "\""),
          m_script(std::move(script)), m_deadline(Clock::now() + TimeLimit(m_script.watchdog))
    {
        Start(kPollMilliseconds);
    }

    wxDialog& Dialog() const { return m_dialog; }

    void ReportStepsNotReached() const
    {
        if (m_next < m_script.steps.size() && !m_stopped)
            ADD_FAILURE() << m_description << " ended before the test's step " << m_next + 1
                          << " of " << m_script.steps.size() << WaitingText(m_next);
    }

    void Notify() override
    {
        // A step may run a loop of its own (a message box shown for real); the timer must not
        // start the next step from inside it.
        if (m_busy || m_stopped)
            return;
        m_busy = true;
        Advance();
        m_busy = false;
    }

private:
    void Advance()
    {
        while (m_next < m_script.steps.size() && m_dialog.IsModal()) {
            const Step& step = m_script.steps[m_next];
            bool ready = true;
            if (step.condition && !Attempt([&] { ready = step.condition(); }, step))
                return;
            if (!ready)
                break;
            ++m_next;
            if (step.action && !Attempt([&] { step.action(m_dialog); }, step))
                return;
        }
        if (m_dialog.IsModal() && Clock::now() >= m_deadline)
            Stop("was still open after " + std::to_string(TimeLimit(m_script.watchdog).count()) + " ms" +
                 (m_next < m_script.steps.size() ? WaitingText(m_next) : ", after its last step"));
    }

    // Runs a piece of the test. A test that stops itself (an exception, e.g. the harness
    // finding no main window) fails and ends the dialog.
    template <class Piece> bool Attempt(Piece piece, const Step& step)
    {
        try {
            piece();
            return true;
        } catch (const std::exception& stop) {
            Stop(std::string("stopped in the test's step") +
                 (step.waitingFor.empty() ? "" : " waiting for " + step.waitingFor) + ": " +
                 stop.what());
        }
        return false;
    }

    std::string WaitingText(std::size_t step) const
    {
        const std::string& what = m_script.steps[step].waitingFor;
        return what.empty() ? "" : ", waiting for " + what;
    }

    void Stop(const std::string& failure)
    {
        ADD_FAILURE() << m_description << " " << failure;
        m_stopped = true;
        wxTimer::Stop();
        if (m_script.onWatchdog)
            m_script.onWatchdog();
        m_dialog.EndModal(wxID_CANCEL);
    }

    wxDialog& m_dialog;
    std::string m_description;
    Script m_script;
    Clock::time_point m_deadline;
    std::size_t m_next = 0;
    bool m_busy = false;
    bool m_stopped = false;
};

// The dialogs running for real, innermost last.
std::vector<std::unique_ptr<ScriptRunner>>& Running()
{
    static std::vector<std::unique_ptr<ScriptRunner>> running;
    return running;
}

auto FindRunner(const wxDialog* dialog)
{
    return std::find_if(Running().begin(), Running().end(),
                        [dialog](const auto& runner) { return &runner->Dialog() == dialog; });
}

} // namespace

void Start(wxDialog& dialog, Script script)
{
    Running().push_back(std::make_unique<ScriptRunner>(dialog, std::move(script)));
}

void Finished(wxDialog* dialog)
{
    const auto runner = FindRunner(dialog);
    if (runner == Running().end())
        return;
    (*runner)->ReportStepsNotReached();
    Running().erase(runner);
}

bool IsRunningForReal(const wxDialog* dialog)
{
    return FindRunner(dialog) != Running().end();
}

wxDialog* InnermostDialog()
{
    return Running().empty() ? nullptr : &Running().back()->Dialog();
}

} // namespace real_modal_loop
