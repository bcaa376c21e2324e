// Runs the GUI tests inside a real wxWidgets application (MyApp) on the X display that the
// test command starts. Failed wx assertions and unanswered dialogs become test failures
// instead of dialogs that would hang a headless run.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/modalhook.h>

#include "DialogTesting.h"
#include "ExternalPrograms.h"
#include "RealModalLoop.h"
#include "TemporaryFolder.h"
#include "app/MyApp.h"

wxIMPLEMENT_APP_NO_MAIN(MyApp);

namespace {

// wxWidgets 3.2 writes to its wake-up pipe from its SIGCHLD handler without the lock its
// threads take, so when a program the test started ends just as another thread wakes the
// main loop, two bytes wait in the pipe and the reader asserts that there is one. The extra
// byte is read and dropped with the first; nothing is lost. Seen under valgrind's slow pace.
bool IsTheWakeUpPipeRace(const wxString& file, const wxString& message)
{
    return file.EndsWith("wakeuppipe.cpp") && message == "Too many writes to wake-up pipe?";
}

void FailOnAssertion(const wxString& file, int line, const wxString& function,
                     const wxString& condition, const wxString& message)
{
    if (IsTheWakeUpPipeRace(file, message)) {
        fprintf(stderr, "wx assertion in %s:%d ignored: %s\n", file.utf8_str().data(), line,
                message.utf8_str().data());
        return;
    }
    ADD_FAILURE_AT(file.utf8_str(), line)
        << "wx assertion in " << function.utf8_string() << ": " << condition.utf8_string() << " "
        << message.utf8_string();
}

// Catches dialogs shown outside any wxTEST_DIALOG: they fail the test and are cancelled.
// A dialog that a RunModal expectation lets run for real passes.
class UnexpectedDialogHook : public wxModalDialogHook
{
protected:
    int Enter(wxDialog* dialog) override
    {
        if (real_modal_loop::IsRunningForReal(dialog))
            return wxID_NONE;
        ADD_FAILURE() << "Unexpected dialog \"" << dialog->GetTitle().utf8_string() << "\"";
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog))
            ADD_FAILURE() << "  with the message \"" << box->GetMessage().utf8_string() << "\"";
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();

    // The process's own folder: the desktop's default handlers, which GLib reads once.
    const std::string folder = MakeTemporaryFolder("kelvane-gui-tests");
    if (folder.empty()) {
        fprintf(stderr, "No temporary folder could be made for the tests\n");
        return 1;
    }
    std::error_code ignored;
    if (!RouteDesktopDefaultsToStandIns(folder)) {
        fprintf(stderr, "The stand-in for the desktop's browser could not be set up\n");
        std::filesystem::remove_all(folder, ignored);
        return 1;
    }

    // GTK's accessibility bridge would look for a bus on the test's desktop session, which the
    // in-process tests neither have nor read; the end-to-end tests read the tree instead.
    setenv("NO_AT_BRIDGE", "1", 1);
    if (!wxEntryStart(argc, argv)) {
        fprintf(stderr, "The toolkit could not start: is DISPLAY set to a running X server?\n");
        std::filesystem::remove_all(folder, ignored);
        return 1;
    }
    wxSetAssertHandler(FailOnAssertion);
    // Between two runs of the program there is no log target; the toolkit must not make a
    // message-box target of its own then.
    wxLog::DontCreateOnDemand();

    int result = 0;
    {
        UnexpectedDialogHook unexpectedDialogs;
        unexpectedDialogs.Register();
        // Tests yield to the toolkit, which needs an active event loop to do so.
        wxGUIEventLoop loop;
        wxEventLoopActivator activeLoop(&loop);
        result = RUN_ALL_TESTS();
        unexpectedDialogs.Unregister();
    }
    wxEntryCleanup();
    std::filesystem::remove_all(folder, ignored);
    return result;
}
