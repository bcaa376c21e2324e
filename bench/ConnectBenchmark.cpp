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
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "BareConnect.h"
#include "InProcessKelvane.h"
#include "KelvaneWindow.h"
#include "ModuleCallCount.h"
#include "PictureCount.h"
#include "SimulatedCard.h"
#include "app/MyApp.h"
#include "sim-middleware/SimControl.h"

namespace {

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
        if (!ShowsTheCard(kDemonstrationReader)) {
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
    return RunInProcessKelvane(argc, argv, [](MyApp& app) {
        bool ok = CountModuleCalls();
        ok &= CountDecodedPictures(app);
        ok &= TimeConnects();
        return ok;
    });
}
