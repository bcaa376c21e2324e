// Connecting to a card on a Linux desk's card stack: Kelvane in process on OpenSC's PKCS#11
// module over pcscd with the test card of the PC/SC bench (tests/pcsc/), next to the bare
// module calls of the same reading made straight on OpenSC's function list (the module's
// floor). Both are counted in card commands, from the card's own journal, and timed.
//
// A process that opens OpenSC reads the card's whole PKCS#15 structure on its first look;
// that first connect is counted apart. Every measured connect, Kelvane's or the floor's,
// starts with the module open and initialised and the card just taken out and put back, so
// each one finds a card it has not read, as the in-process benchmark on the simulated
// middleware does. Moving the card, and what the toolkit draws after the card is shown, stay
// outside the timing.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "BareConnect.h"
#include "InProcessKelvane.h"
#include "KelvaneWindow.h"
#include "PcscBench.h"

namespace {

using Commands = std::vector<std::string>;

struct Measure
{
    double ms = 0;
    double cpuMs = 0;
    Commands commands;
};

double Milliseconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Times one connect on both clocks and keeps the card commands it made.
template <class Connect> Measure Measured(Connect connect)
{
    const std::size_t before = CardCommands().size();
    const double start = Milliseconds(CLOCK_MONOTONIC);
    const double startCpu = Milliseconds(CLOCK_PROCESS_CPUTIME_ID);
    connect();
    Measure measure{Milliseconds(CLOCK_MONOTONIC) - start,
                    Milliseconds(CLOCK_PROCESS_CPUTIME_ID) - startCpu,
                    {}};
    const Commands all = CardCommands();
    measure.commands.assign(all.begin() + static_cast<long>(std::min(before, all.size())),
                            all.end());
    return measure;
}

template <class Field> double Median(const std::vector<Measure>& runs, Field field)
{
    std::vector<double> values;
    for (const Measure& run : runs)
        values.push_back(static_cast<double>(field(run)));
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The smallest and largest count of card commands, which differ only when a run went astray.
std::string CommandRange(const std::vector<Measure>& runs)
{
    std::size_t least = runs.front().commands.size(), most = least;
    for (const Measure& run : runs) {
        least = std::min(least, run.commands.size());
        most = std::max(most, run.commands.size());
    }
    return least == most ? std::to_string(least)
                         : std::to_string(least) + " to " + std::to_string(most);
}

int RunsAsked()
{
    const char* runs = std::getenv("KELVANE_BENCH_RUNS");
    const int asked = runs ? std::atoi(runs) : 0;
    return asked > 0 ? asked : 9;
}

bool ConnectOnBench()
{
    const Measure first = Measured(PressConnect);
    if (!ShowsTheCard(kBenchReader)) {
        std::fprintf(stderr, "Kelvane did not show the card of the bench's first reader\n");
        return false;
    }
    ProcessEvents();
    CK_FUNCTION_LIST_PTR module = OpenedModule();
    if (!module) {
        std::fprintf(stderr, "OpenSC's module is not open in this process\n");
        return false;
    }

    std::vector<Measure> kelvane, bare;
    for (int run = 0; run < RunsAsked(); ++run) {
        ChooseWelcomePage();
        ProcessEvents();
        if (!PutBenchCardBack())
            return false;
        kelvane.push_back(Measured(PressConnect));
        if (!ShowsTheCard(kBenchReader)) {
            std::fprintf(stderr, "Kelvane did not show the card put back\n");
            return false;
        }
        ProcessEvents();

        if (!PutBenchCardBack())
            return false;
        bool shown = false;
        bare.push_back(Measured([&] { shown = BareConnect(module); }));
        if (!shown) {
            std::fprintf(stderr, "The bare module calls did not read the card put back\n");
            return false;
        }
    }

    const Commands beyond = CommandsBeyond(kelvane.back().commands, bare.back().commands);
    std::printf("Card commands on OpenSC over PC/SC (test card in the first reader)\n");
    std::printf("  first connect of the process (OpenSC reads the card whole): %zu\n",
                first.commands.size());
    std::printf("  Kelvane's connect, the card put back: %s; the bare module calls: %s\n",
                CommandRange(kelvane).c_str(), CommandRange(bare).c_str());
    std::printf("  Kelvane's commands beyond the bare sequence's: %zu; the same commands in the "
                "same order: %s\n",
                beyond.size(), kelvane.back().commands == bare.back().commands ? "yes" : "no");
    for (const std::string& command : beyond)
        std::printf("    %s\n", command.c_str());

    const auto ms = [](const Measure& m) { return m.ms; };
    const auto cpu = [](const Measure& m) { return m.cpuMs; };
    const auto commands = [](const Measure& m) { return m.commands.size(); };
    std::printf("pcsc_connect_median runs=%zu kelvane_ms=%.1f bare_ms=%.1f kelvane_cpu_ms=%.2f "
                "bare_cpu_ms=%.2f kelvane_commands=%.0f bare_commands=%.0f first_commands=%zu\n",
                kelvane.size(), Median(kelvane, ms), Median(bare, ms), Median(kelvane, cpu),
                Median(bare, cpu), Median(kelvane, commands), Median(bare, commands),
                first.commands.size());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    return RunInProcessKelvane(argc, argv, [](MyApp&) { return ConnectOnBench(); });
}
