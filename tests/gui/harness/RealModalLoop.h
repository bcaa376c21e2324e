#pragma once

// Letting a dialog run its own modal loop in a test, with the test acting inside it.
//
// The other expectations of DialogTesting.h answer a dialog in place of its ShowModal. A
// dialog whose behaviour lives in its modal loop (a validator that refuses OK and keeps the
// dialog open, a worker thread whose result ends it) has to run for real instead:
// RunModal<T> lets a dialog of type T show, performs the test's steps from inside its loop,
// each once its condition holds, and fails the test when the dialog is still open after the
// watchdog's time. The watchdog then frees whatever the dialog waits for (OnWatchdog) and
// ends the loop, so a failing test never hangs.
//
//     wxTEST_DIALOG(window.Click(button),
//                   RunModal<MyPinPadDlg>()
//                       .WaitUntil("the reader prompts", [] { return ReaderPrompts(0); })
//                       .Then([](MyPinPadDlg& dialog) { /* look at it, release the keypad */ })
//                       .OnWatchdog([] { /* release the keypad */ }),
//                   ExpectInformation("..."));

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <wx/dialog.h>
#include <wx/testing.h>

namespace real_modal_loop {

using namespace std::chrono_literals;

// What an expectation answers to let the dialog show: no dialog ends with this identifier,
// and the hook of DialogTesting.h turns it into "shown for real".
constexpr int kShowForReal = -0x4B454C;

struct Step
{
    std::string waitingFor;                // what the condition waits for, for the failure message
    std::function<bool()> condition;       // empty: ready at once
    std::function<void(wxDialog&)> action; // empty: a pure wait
};

struct Script
{
    std::vector<Step> steps;
    std::chrono::milliseconds watchdog = 5s;
    std::function<void()> onWatchdog;
};

// Starts performing the script inside the dialog's modal loop, which is about to run.
void Start(wxDialog& dialog, Script script);
// The dialog's ShowModal returns: the script stops, and steps it did not reach fail the test.
void Finished(wxDialog* dialog);
// True from Start until the dialog's ShowModal returns.
bool IsRunningForReal(const wxDialog* dialog);
// The dialog that started running for real last and is still running, or null.
wxDialog* InnermostDialog();

} // namespace real_modal_loop

template <class Dialog> class RunModal : public wxExpectModalBase<Dialog, RunModal<Dialog>>
{
public:
    // Performs the action inside the loop, after the steps before it.
    RunModal Then(std::function<void(Dialog&)> action) const
    {
        RunModal copy(*this);
        copy.m_script.steps.push_back(
            {"", {}, [action](wxDialog& dialog) { action(dynamic_cast<Dialog&>(dialog)); }});
        return copy;
    }

    // Lets the loop run until the condition holds before the next step.
    RunModal WaitUntil(std::string what, std::function<bool()> condition) const
    {
        RunModal copy(*this);
        copy.m_script.steps.push_back({std::move(what), std::move(condition), {}});
        return copy;
    }

    // How long the dialog may stay open in all, from the moment it shows.
    RunModal WatchdogAfter(std::chrono::milliseconds limit) const
    {
        RunModal copy(*this);
        copy.m_script.watchdog = limit;
        return copy;
    }

    // Frees what the dialog waits for (a worker blocked on a gate) when the watchdog ends it,
    // so that the dialog can be destroyed.
    RunModal OnWatchdog(std::function<void()> release) const
    {
        RunModal copy(*this);
        copy.m_script.onWatchdog = std::move(release);
        return copy;
    }

protected:
    int OnInvoked(Dialog* dialog) const override
    {
        real_modal_loop::Start(*dialog, m_script);
        return real_modal_loop::kShowForReal;
    }

private:
    real_modal_loop::Script m_script;
};
