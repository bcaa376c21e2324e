// Connecting to a card in process, against the simulated middleware, next to the bare module
// calls that the reading needs (the module's floor); the module calls of a connect held
// against the reading procedure; and the embedded pictures decoded once however often the
// windows are built.
//
// Kelvane runs here as it runs on a desktop: its application object started by the toolkit
// on the display of DISPLAY, its main window shown, "Connect to a card reader" pressed. Any
// dialog that opens is a failure of the run (a card not found, a module refused) and is
// cancelled, so the run never waits for a hand.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/statusbr.h>

#include "BareConnect.h"
#include "ReadingProcedure.h"
#include "app/MyApp.h"
#include "gui/ChangePinPadDlg.h"
#include "gui/MyChangePinDlg.h"
#include "gui/MyKelvaneAboutDlg.h"
#include "gui/MyReaderSelectionDlg.h"
#include "gui/MyUnblockPinDlg.h"
#include "gui/UnblockPinPadDlg.h"
#include "gui/images/Images.h"
#include "sim-middleware/SimControl.h"

wxIMPLEMENT_APP_NO_MAIN(MyApp);

namespace {

namespace fs = std::filesystem;

const char kDemonstrationReader[] = "Kestrava Duo Reader 00 00";
// The fifteen pictures and the window icon.
constexpr int kEmbeddedPictures = 16;
// The demonstration reader's two slots each report the card leaving and coming back.
constexpr int kEventsOfACardPutBack = 4;

bool g_dialogOpened = false;

// A dialog in a benchmark run means the connect went wrong: it is reported and cancelled.
class DialogRefusal : public wxModalDialogHook
{
protected:
    int Enter(wxDialog* dialog) override
    {
        g_dialogOpened = true;
        std::fprintf(stderr, "Unexpected dialog \"%s\"", dialog->GetTitle().utf8_str().data());
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog))
            std::fprintf(stderr, ": %s", box->GetMessage().utf8_str().data());
        std::fprintf(stderr, "\n");
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

void ProcessEvents()
{
    for (int round = 0; round < 3; ++round) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        wxYield();
    }
}

wxFrame& MainWindow()
{
    return *static_cast<wxFrame*>(wxTheApp->GetTopWindow());
}

// The first window of the kind below the given one, in the order the windows were made.
template <class Window> Window* FindFirst(wxWindow& parent)
{
    for (wxWindow* child : parent.GetChildren()) {
        if (auto* found = dynamic_cast<Window*>(child))
            return found;
        if (auto* found = FindFirst<Window>(*child))
            return found;
    }
    return nullptr;
}

wxNotebook& MainNotebook()
{
    return *FindFirst<wxNotebook>(MainWindow());
}

// Pressed as a click does: the button's command event, handled by the window.
void PressConnect()
{
    auto* button = dynamic_cast<wxButton*>(
        wxWindow::FindWindowByLabel(_("Connect to a card reader"), &MainWindow()));
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
}

void ChooseWelcomePage()
{
    MainNotebook().SetSelection(0);
}

bool ShowsTheCard()
{
    return !g_dialogOpened && MainNotebook().GetSelection() == 1 &&
           MainWindow().GetStatusBar()->GetStatusText(0) ==
               wxString::Format(_("Connected to \"%s\""), kDemonstrationReader);
}

// The holder takes the card out and puts it back: the next connect reads it afresh.
void PutCardBack()
{
    sim_remove_card(0);
    sim_insert_card(0, nullptr);
}

CallList JournalFunctions()
{
    CallList functions;
    for (std::size_t index = 0; index < sim_journal_size(); ++index) {
        SimCallRecord record{};
        if (sim_journal_get(index, &record) == 0)
            functions.push_back(record.function);
    }
    return functions;
}

CK_FUNCTION_LIST_PTR SimulatedModule()
{
    CK_FUNCTION_LIST_PTR module = nullptr;
    C_GetFunctionList(&module);
    return module;
}

// One line of the call table; the first call that differs, when the lists differ.
bool ReportCalls(const char* what, const CallList& journal, const CallList& prescribed)
{
    std::printf("  %-44s %8zu %11zu\n", what, journal.size(), prescribed.size());
    if (journal == prescribed)
        return true;
    for (std::size_t call = 0; call < std::max(journal.size(), prescribed.size()); ++call) {
        const std::string made = call < journal.size() ? journal[call] : "(none)";
        const std::string due = call < prescribed.size() ? prescribed[call] : "(none)";
        if (made != due) {
            std::printf("    call %zu: the module received %s, the procedure has %s\n", call + 1,
                        made.c_str(), due.c_str());
            break;
        }
    }
    return false;
}

bool CountModuleCalls()
{
    std::printf("Module calls per connect (demonstration card)   journal  prescribed\n");
    bool allPrescribed = true;

    sim_journal_clear();
    PressConnect();
    allPrescribed &= ShowsTheCard();
    allPrescribed &= ReportCalls("first connect of the run", JournalFunctions(),
                                 ConnectCalls(kDemonstrationCard, true, false));

    ChooseWelcomePage();
    sim_journal_clear();
    PressConnect();
    allPrescribed &= ShowsTheCard();
    allPrescribed &= ReportCalls("second connect, the card still there", JournalFunctions(),
                                 ConnectCalls(kDemonstrationCard, false, true));

    CardShape putBack = kDemonstrationCard;
    putBack.pendingEvents = kEventsOfACardPutBack;
    ChooseWelcomePage();
    PutCardBack();
    sim_journal_clear();
    PressConnect();
    allPrescribed &= ShowsTheCard();
    allPrescribed &= ReportCalls("connect after the card was put back (timed)", JournalFunctions(),
                                 ConnectCalls(putBack, false, true));

    CK_FUNCTION_LIST_PTR module = SimulatedModule();
    PutCardBack();
    sim_journal_clear();
    allPrescribed &= BareConnect(module);
    allPrescribed &= ReportCalls("bare module sequence (timed)", JournalFunctions(),
                                 ConnectCalls(putBack, false, true));
    std::printf("  no call beyond the procedure: %s\n\n", allPrescribed ? "yes" : "NO");
    return allPrescribed;
}

// Every window that shows a picture, built and destroyed; the pinpad dialogs by their
// layout alone, as the full ones start talking to the reader at once.
void BuildEveryDialog(wxWindow* parent)
{
    const std::vector<wxDialog*> dialogs{
        new MyKelvaneAboutDlg(parent),
        new MyReaderSelectionDlg(parent, wxEmptyString, {kDemonstrationReader}),
        new MyChangePinDlg(parent, 3, false),
        new MyUnblockPinDlg(parent, 3, true),
        new ChangePinPadDlg(parent),
        new UnblockPinPadDlg(parent),
    };
    for (wxDialog* dialog : dialogs)
        dialog->Destroy();
    ProcessEvents();
}

bool CountDecodedPictures(MyApp& app)
{
    const int afterStart = DecodedImageCount();
    constexpr int kMoreMainWindows = 3;
    constexpr int kDialogRounds = 2;
    for (int window = 0; window < kMoreMainWindows; ++window) {
        app.CreateMainWindow(wxPoint(40, 30));
        ProcessEvents();
    }
    for (int round = 0; round < kDialogRounds; ++round)
        BuildEveryDialog(&MainWindow());
    // The Latvian banner shows only in Latvian: asked for here like the rest.
    for (const wxBitmap& (*getter)() : {GetWelcomeBannerLatvianBitmap, GetWelcomeBannerBitmap})
        getter();
    const int total = DecodedImageCount();
    const bool once = total == kEmbeddedPictures;
    std::printf("Embedded pictures: %d decoded at start-up, %d in all after %d main windows and "
                "every dialog built %d times, for %d pictures: %s\n\n",
                afterStart, total, kMoreMainWindows + 1, kDialogRounds, kEmbeddedPictures,
                once ? "each decoded once" : "NOT each once");
    return once;
}

void KelvaneConnect(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        ChooseWelcomePage();
        PutCardBack();
        sim_journal_clear();
        state.ResumeTiming();

        PressConnect();

        state.PauseTiming();
        if (!ShowsTheCard()) {
            state.SkipWithError("the card was not shown");
            break;
        }
        // What the toolkit has left to draw is drawn outside the timing, as it would be
        // between two presses of the holder.
        ProcessEvents();
        state.ResumeTiming();
    }
}

void BareModuleConnect(benchmark::State& state)
{
    CK_FUNCTION_LIST_PTR module = SimulatedModule();
    for (auto _ : state) {
        state.PauseTiming();
        PutCardBack();
        sim_journal_clear();
        state.ResumeTiming();

        if (!BareConnect(module)) {
            state.SkipWithError("the module did not show the card");
            break;
        }
    }
}

// Keeps the medians of each benchmark (or its one run, without repetitions) for the ratios:
// the time on the clock, and the processor time of this process alone, which the other
// programs of a busy machine disturb less.
class MedianKeeper : public benchmark::ConsoleReporter
{
public:
    struct Times
    {
        double real = 0;
        double cpu = 0;
    };

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const std::string name = run.run_name.function_name;
            if (run.error_occurred)
                m_failed = true;
            else if (run.aggregate_name == "median" ||
                     (run.run_type == Run::RT_Iteration && !m_medians.count(name)))
                m_medians[name] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
        }
        ConsoleReporter::ReportRuns(runs);
    }

    Times Median(const std::string& name) const
    {
        const auto found = m_medians.find(name);
        return found == m_medians.end() ? Times{} : found->second;
    }
    bool Failed() const { return m_failed; }

private:
    std::map<std::string, Times> m_medians;
    bool m_failed = false;
};

constexpr char kKelvaneConnect[] = "connect/Kelvane";
constexpr char kBareConnect[] = "connect/bare_module_calls";

bool TimeConnects()
{
    for (const auto& [name, function] :
         {std::pair{kKelvaneConnect, &KelvaneConnect}, std::pair{kBareConnect, &BareModuleConnect}})
        benchmark::RegisterBenchmark(name, function)
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime()
            ->Repetitions(9)
            ->ReportAggregatesOnly(true);
    MedianKeeper reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const MedianKeeper::Times kelvane = reporter.Median(kKelvaneConnect);
    const MedianKeeper::Times bare = reporter.Median(kBareConnect);
    if (reporter.Failed() || kelvane.real <= 0 || bare.real <= 0 || bare.cpu <= 0)
        return false;
    std::printf("\nconnect_median_us kelvane=%.1f bare=%.1f ratio=%.2f kelvane_cpu=%.1f "
                "bare_cpu=%.1f cpu_ratio=%.2f\n",
                kelvane.real, bare.real, kelvane.real / bare.real, kelvane.cpu, bare.cpu,
                kelvane.cpu / bare.cpu);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);

    // Settings and the activity log of this run stay in a home of its own.
    std::string home = (fs::temp_directory_path() / "kelvane-bench-XXXXXX").string();
    if (!mkdtemp(home.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    setenv("HOME", home.c_str(), 1);

    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr,
                     "The toolkit could not start: is DISPLAY set to a running X server?\n");
        return 1;
    }
    wxLog::DontCreateOnDemand();

    bool ok = false;
    {
        DialogRefusal refusal;
        refusal.Register();
        wxGUIEventLoop loop;
        wxEventLoopActivator activeLoop(&loop);

        MyApp& app = wxGetApp();
        if (app.OnInit()) {
            ProcessEvents();
            ok = CountModuleCalls();
            ok &= CountDecodedPictures(app);
            ok &= TimeConnects();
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
