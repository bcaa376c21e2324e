/*
 * Takes over the start-up and shutdown that wxEntry would do, so a benchmark runs as a plain
 * callback between OnInit and the closing of the window. The loop is made active but not run;
 * ProcessEvents handles the events instead.
 */
#include "InProcessKelvane.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>

#include "KelvaneWindow.h"
#include "app/MyApp.h"

wxIMPLEMENT_APP_NO_MAIN(MyApp);

namespace fs = std::filesystem;

int RunInProcessKelvane(int argc, char** argv, const std::function<bool(MyApp&)>& benchmark)
{
    std::string home = (fs::temp_directory_path() / "kelvane-bench-XXXXXX").string();
    if (!mkdtemp(home.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    // Set before the toolkit starts, so that paths derived from HOME lead into the new folder.
    setenv("HOME", home.c_str(), 1);

    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr,
                     "The toolkit could not start: is DISPLAY set to a running X server?\n");
        return 1;
    }
    wxLog::DontCreateOnDemand();

    // Stays false when OnInit fails, which gives exit status 1.
    bool ok = false;
    {
        DialogRefusal refusal;
        refusal.Register();
        wxGUIEventLoop loop;
        wxEventLoopActivator activeLoop(&loop);

        MyApp& app = wxGetApp();
        if (app.OnInit()) {
            ProcessEvents();
            ok = benchmark(app);
            // A forced close cannot be vetoed; the ProcessEvents after it carries out the deferred
            // deletion before OnExit.
            MainWindow().Close(true);
            ProcessEvents();
            app.OnExit();
        }
        refusal.Unregister();
    }
    wxEntryCleanup();
    std::error_code ignored;
    fs::remove_all(home, ignored);
    return ok ? 0 : 1;
}
