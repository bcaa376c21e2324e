// A dialog that only its worker thread's result ends, as a pinpad dialog: the test starts
// it, waits until the worker prompts, looks at the dialog, releases the worker and sees the
// result; a worker that never reports fails the test under the watchdog, without a hang.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/event.h>

#include "DialogTesting.h"
#include "HolderCertificates.h"
#include "KelvaneAppTest.h"
#include "MainWindowAccess.h"
#include "RealModalLoop.h"
#include "SimulatedCard.h"
#include "card/Pkcs11Session.h"
#include "gui/MyKelvaneFrame.h"

namespace {

using namespace std::chrono_literals;

// Where the worker waits, standing in for a reader's keypad: it prompts until released.
class Gate
{
public:
    void PassWhenReleased()
    {
        std::unique_lock lock(m_mutex);
        m_prompting = true;
        m_changed.wait(lock, [this] { return m_released; });
        m_prompting = false;
    }

    bool Prompting() const
    {
        std::lock_guard lock(m_mutex);
        return m_prompting;
    }

    void Release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_prompting = false;
    bool m_released = false;
};

wxDEFINE_EVENT(kWorkerResult, wxThreadEvent);

// Made for this test, shaped like a pinpad dialog: no buttons and no close box; its worker
// starts with it, does its work and posts the result, with which the dialog ends.
class WorkerDialog : public wxDialog
{
public:
    WorkerDialog(wxWindow* parent, std::function<int()> work)
        : wxDialog(parent, wxID_ANY, "Type the code on the reader", wxDefaultPosition,
                   wxDefaultSize, wxCAPTION)
    {
        Bind(kWorkerResult, [this](wxThreadEvent& event) { EndModal(event.GetInt()); });
        m_worker = std::thread([this, work = std::move(work)] {
            auto* event = new wxThreadEvent(kWorkerResult);
            event->SetInt(work());
            wxQueueEvent(this, event);
        });
    }

    // A worker that passes the gate, then reports the result.
    WorkerDialog(wxWindow* parent, Gate& gate, int result)
        : WorkerDialog(parent, [&gate, result] {
              gate.PassWhenReleased();
              return result;
          })
    {}

    ~WorkerDialog() override { m_worker.join(); }

private:
    std::thread m_worker;
};

using WorkerDialogTest = KelvaneAppTest;

TEST_F(WorkerDialogTest, TheTestActsWhileTheWorkerPromptsAndTheResultEndsTheDialog)
{
    ASSERT_TRUE(StartKelvane());
    Gate gate;
    WorkerDialog dialog(&Window(), gate, 0xA0);
    int result = 0;
    bool shownWhilePrompting = false;

    wxTEST_DIALOG(result = dialog.ShowModal(),
                  RunModal<WorkerDialog>()
                      .WaitUntil("the worker prompts", [&] { return gate.Prompting(); })
                      .Then([&](WorkerDialog& shown) {
                          shownWhilePrompting = shown.IsShown() && shown.IsModal();
                          gate.Release();
                      })
                      .OnWatchdog([&] { gate.Release(); }));

    EXPECT_TRUE(shownWhilePrompting);
    EXPECT_EQ(result, 0xA0);
}

TEST_F(WorkerDialogTest, AResultPostedBeforeTheLoopRunsEndsTheDialogAsSoonAsItRuns)
{
    ASSERT_TRUE(StartKelvane());
    Gate gate;
    gate.Release();
    WorkerDialog dialog(&Window(), gate, 0);
    int result = -1;

    wxTEST_DIALOG(result = dialog.ShowModal(), RunModal<WorkerDialog>());

    EXPECT_EQ(result, 0);
}

TEST_F(WorkerDialogTest, AWorkerThatNeverReportsFailsTheTestWithoutAHang)
{
    ASSERT_TRUE(StartKelvane());
    Gate gate;
    WorkerDialog dialog(&Window(), gate, 0);
    int result = 0;

    EXPECT_NONFATAL_FAILURE(
        wxTEST_DIALOG(result = dialog.ShowModal(),
                      RunModal<WorkerDialog>()
                          .WaitUntil("the worker prompts", [&] { return gate.Prompting(); })
                          .WatchdogAfter(300ms)
                          .OnWatchdog([&] { gate.Release(); })),
        "\"Type the code on the reader\" was still open after 300 ms, after its last step");

    EXPECT_EQ(result, wxID_CANCEL);
}

TEST_F(WorkerDialogTest, AStateThatNeverComesFailsTheTestNamingIt)
{
    ASSERT_TRUE(StartKelvane());
    Gate gate;
    WorkerDialog dialog(&Window(), gate, 0);

    EXPECT_NONFATAL_FAILURE(
        wxTEST_DIALOG(dialog.ShowModal(), RunModal<WorkerDialog>()
                                              .WaitUntil("the reader prompts", [] { return false; })
                                              .WatchdogAfter(300ms)
                                              .OnWatchdog([&] { gate.Release(); })),
        "was still open after 300 ms, waiting for the reader prompts");
}

// The same with the simulated reader's own keypad: the worker's keypad login waits at the
// reader's gate, which the test holds until it has seen the dialog.
TEST_F(WorkerDialogTest, TheSimulatedKeypadDecidesWhenTheWorkersCallReturns)
{
    LoadSimState(ReaderStateText("Pinpad Reader", HolderCardText(), true));
    ASSERT_TRUE(StartKelvane());
    ASSERT_TRUE(Window().InitializePkcs11Module());
    const CK_FUNCTION_LIST_PTR module = MainWindowTestAccess(Window()).Module();
    ASSERT_EQ(sim_hold_keypad(0), 0) << sim_last_error();
    ASSERT_EQ(sim_queue_keypad(0, SIM_KEYPAD_DIGITS, "1234", nullptr), 0) << sim_last_error();
    Pkcs11Session session(module);
    ASSERT_EQ(session.Open(1), static_cast<CK_RV>(CKR_OK));
    sim_journal_clear();
    int result = -1;
    int loginsDoneWhilePrompting = -1;

    {
        WorkerDialog dialog(&Window(), [module, handle = session.Handle()] {
            return static_cast<int>(module->C_Login(handle, CKU_USER, nullptr, 0));
        });
        wxTEST_DIALOG(result = dialog.ShowModal(),
                      RunModal<WorkerDialog>()
                          .WaitUntil("the reader prompts", [] { return ReaderPrompts(0); })
                          .Then([&](WorkerDialog&) {
                              loginsDoneWhilePrompting = CallCount("C_Login");
                              sim_release_keypad(0);
                          })
                          .OnWatchdog([] { sim_release_keypad(0); }));
    }

    EXPECT_EQ(loginsDoneWhilePrompting, 0) << "the keypad entry ended before the gate opened";
    EXPECT_EQ(result, static_cast<int>(CKR_OK));
    ASSERT_EQ(Journal().size(), 1u);
    EXPECT_EQ(Journal()[0].null_pins, 1);
    EXPECT_NE(Journal()[0].thread_id, sim_current_thread_id());
}

} // namespace
