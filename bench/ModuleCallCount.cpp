/*
 * Checks that each connect makes exactly the module calls that ConnectCalls prescribes, in the
 * same order. Every stage clears the journal, connects once, then compares what was recorded. The
 * stages build on each other: the first must be the run's first connect, and the later ones need
 * the connection it leaves.
 */
#include "ModuleCallCount.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "BareConnect.h"
#include "KelvaneWindow.h"
#include "ReadingProcedure.h"
#include "SimulatedCard.h"
#include "sim-middleware/SimControl.h"

namespace {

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

// One line of the call table; the first call that differs, when the lists differ.
bool ReportCalls(const char* what, const CallList& journal, const CallList& prescribed)
{
    std::printf("  %-44s %8zu %11zu\n", what, journal.size(), prescribed.size());
    if (journal == prescribed)
        return true;
    // Runs to the longer length, so a missing or extra tail shows too: with 3 calls made and 4
    // due, call 4 is reported as "(none)" against the fourth due.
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

} // namespace

bool CountModuleCalls()
{
    std::printf("Module calls per connect (demonstration card)   journal  prescribed\n");
    bool allPrescribed = true;

    sim_journal_clear();
    PressConnect();
    // &= does not short-circuit, so the later stages still run and print their rows after a
    // failure.
    allPrescribed &= ShowsTheCard(kDemonstrationReader);
    allPrescribed &= ReportCalls("first connect of the run", JournalFunctions(),
                                 ConnectCalls(kDemonstrationCard, true, false));

    // Back on the first page before the journal is cleared: the page change stays out of the
    // count, and ShowsTheCard can only pass if this connect selects the card's page again.
    ChooseWelcomePage();
    sim_journal_clear();
    PressConnect();
    allPrescribed &= ShowsTheCard(kDemonstrationReader);
    allPrescribed &= ReportCalls("second connect, the card still there", JournalFunctions(),
                                 ConnectCalls(kDemonstrationCard, false, true));

    CardShape putBack = kDemonstrationCard;
    // Four pending events prescribe five C_WaitForSlotEvent calls, the last finding none, and a
    // full new reading: 42 calls, against 10 while the connection stands.
    putBack.pendingEvents = kEventsOfACardPutBack;
    ChooseWelcomePage();
    PutCardBack();
    sim_journal_clear();
    PressConnect();
    allPrescribed &= ShowsTheCard(kDemonstrationReader);
    allPrescribed &= ReportCalls("connect after the card was put back (timed)", JournalFunctions(),
                                 ConnectCalls(putBack, false, true));

    // Fetched before the journal is cleared, as the prescribed list has no C_GetFunctionList here.
    CK_FUNCTION_LIST_PTR module = SimulatedModule();
    PutCardBack();
    sim_journal_clear();
    allPrescribed &= BareConnect(module);
    allPrescribed &= ReportCalls("bare module sequence (timed)", JournalFunctions(),
                                 ConnectCalls(putBack, false, true));
    std::printf("  no call beyond the procedure: %s\n\n", allPrescribed ? "yes" : "NO");
    return allPrescribed;
}
