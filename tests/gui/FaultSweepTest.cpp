// Every module call of the window's card flows (the connect, the reader selection) made to
// fail in turn. The flow's successful run is recorded first and must make exactly the calls
// of the flow's table; then, for each of its calls, the flow runs again on a fresh card with
// that one call answering the return value under test. Each run must end (no hang, no crash),
// close every session it opened, and bring exactly the dialogs, boxes and log lines that the
// table gives for that call, with the window connected or not as it should be. One test per
// flow and return value; a failure names the call. The PIN operations' calls fail in turn in
// the card tests (tests/card/PinFaultSweepTest.cpp), and the words of each of their outcomes
// are tests/gui/PinOutcomeTextsTest.cpp's.

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/combobox.h>

#include "CaseName.h"
#include "DialogInput.h"
#include "FaultSweepExpectations.h"
#include "HolderCertificates.h"
#include "MainWindowAccess.h"
#include "ModuleCallRules.h"
#include "PinFlowFixture.h"
#include "gui/KelvaneFrame.h"
#include "gui/MyReaderSelectionDlg.h"

namespace fault_sweep {
namespace {

using pin_flow::Expect;
using pin_flow::Expectation;
using pin_flow::WithDialogs;

const char kOtherReader[] = "Norvik Mono Reader 01 00";

struct SweepCase
{
    const char* name;
    FlowDescription flow;
    CK_RV rv;
};

void PrintTo(const SweepCase& c, std::ostream* out)
{
    *out << c.name;
}

std::string CallText(const std::string& function, int occurrence)
{
    return function + " #" + std::to_string(occurrence);
}

std::vector<std::string> ComboEntries(wxWindow& dialog)
{
    std::vector<std::string> entries;
    for (wxWindow* child : dialog.GetChildren())
        if (auto* choice = dynamic_cast<wxComboBox*>(child))
            for (unsigned int entry = 0; entry < choice->GetCount(); ++entry)
                entries.push_back(choice->GetString(entry).utf8_string());
    return entries;
}

Expectation MeetingExpectation(const Meeting& meeting)
{
    const wxString text = wxString::FromUTF8(meeting.text);
    switch (meeting.kind) {
    case Meeting::Kind::Warning:
        return Expect(ExpectWarning(text));
    case Meeting::Kind::Error:
        break;
    }
    return Expect(ExpectError(text));
}

class FaultSweepTest : public pin_flow::PinFlowTest, public ::testing::WithParamInterface<SweepCase>
{
protected:
    const FlowDescription& Flow() const { return GetParam().flow; }

    // The card of the holder in a reader, and a second reader, of one slot and without a card.
    std::string State() const
    {
        return ReaderStateText(pin_flow::kReaderName, HolderCardText()) +
               "[reader]\nname = " + std::string(kOtherReader) + "\nslots = 1\n";
    }

    std::vector<SlotName> Slots() const
    {
        const CK_SLOT_ID first = sim_reader_first_slot(0);
        return {{first, pin_flow::kReaderName},
                {first + 1, pin_flow::kReaderName},
                {sim_reader_first_slot(1), kOtherReader}};
    }

    // A fresh card, the window connected to it (not connected, for the connect flow), the
    // journal and the log from here on.
    void PrepareRun()
    {
        if (Flow().kind == FlowKind::Connect) {
            Disconnect();
            LoadSimState(State());
        } else {
            LoadSimState(State());
            if (!MainWindowTestAccess().ConnectedSlot())
                WithDialogs([] { MainWindowTestAccess().ClickConnect(); }, {});
            ASSERT_NE(MainWindowTestAccess().ConnectedSlot(), std::nullopt);
        }
        sim_journal_clear();
        MarkLog();
    }

    // The card taken out and the window told so at the next connect, as the holder would.
    void Disconnect()
    {
        if (!MainWindowTestAccess().ConnectedSlot())
            return;
        ASSERT_EQ(sim_remove_card(0), 0) << sim_last_error();
        WithDialogs([] { MainWindowTestAccess().ClickConnect(); },
                    {Expect(ExpectWarning("No smart card detected on your machine"))});
        ASSERT_EQ(MainWindowTestAccess().ConnectedSlot(), std::nullopt);
    }

    // Runs the flow, expecting what the outcome names; what the reader dialog offered goes
    // to *entries.
    void RunFlow(const Outcome& expected, std::vector<std::string>* entries)
    {
        std::vector<Expectation> dialogs;
        for (const Meeting& meeting : expected.meetings)
            dialogs.push_back(MeetingExpectation(meeting));
        if (Flow().kind == FlowKind::Connect) {
            WithDialogs([] { MainWindowTestAccess().ClickConnect(); }, dialogs);
            return;
        }
        if (!expected.readerEntries.empty())
            dialogs.push_back(Expect(
                RunModal<MyReaderSelectionDlg>().Then([entries](MyReaderSelectionDlg& dialog) {
                    *entries = ComboEntries(dialog);
                    PressButton(*StandardButton(dialog, wxID_CANCEL));
                })));
        WithDialogs([] { MainWindowTestAccess().ChooseMenu(ID_MENU_CARD_READER); }, dialogs);
    }

    // What the holder and a peer see after a run: the log, the window, the reader list, and
    // the module's rules.
    void CheckRun(const Outcome& expected, const std::vector<std::string>& entries)
    {
        EXPECT_EQ(NewLogMessages(), expected.log);
        EXPECT_EQ(MainWindowTestAccess().ConnectedSlot().has_value(), expected.connected);
        EXPECT_EQ(entries, expected.readerEntries);
        const std::vector<SimCallRecord> journal = Journal();
        EXPECT_EQ(SessionsLeftOpen(journal), std::vector<std::string>{});
        EXPECT_EQ(LoginsNotLoggedOut(journal), std::vector<std::string>{});
    }

    // The successful run, which must bring the table's success and make the table's calls.
    void CheckSuccessfulRun(const SweepTable& table)
    {
        PrepareRun();
        std::vector<std::string> entries;
        RunFlow(table.success, &entries);
        CheckRun(table.success, entries);

        std::vector<std::string> made;
        std::map<std::string, int> occurrences;
        for (const SimCallRecord& record : Journal())
            made.push_back(CallText(record.function, ++occurrences[record.function]));
        std::vector<std::string> expected;
        for (const SweepRow& row : table.rows)
            expected.push_back(CallText(row.function, row.occurrence));
        EXPECT_EQ(made, expected) << "the flow's calls are not the table's";
    }
};

TEST_P(FaultSweepTest, EachCallOfTheFlowFailingInTurn)
{
    ConnectTo(State());
    const SweepTable table = TableOf(Flow(), Slots());
    CheckSuccessfulRun(table);
    ASSERT_FALSE(HasFailure()) << "the successful run went wrong";

    for (std::size_t index = 0; index < table.rows.size(); ++index) {
        const SweepRow& row = table.rows[index];
        SCOPED_TRACE("call " + std::to_string(index + 1) + " of the run, " +
                     CallText(row.function, row.occurrence) + ", answering " +
                     ReturnValueText(GetParam().rv));
        PrepareRun();
        ASSERT_EQ(sim_force_result(row.function.c_str(), row.occurrence, GetParam().rv), 0)
            << sim_last_error();
        const Outcome expected = WithReturnValue(row.whenFailing, GetParam().rv);

        std::vector<std::string> entries;
        RunFlow(expected, &entries);

        CheckRun(expected, entries);
        // The run reached the call and the module answered it as told.
        const std::vector<SimCallRecord> journal = Journal();
        ASSERT_GT(journal.size(), index);
        EXPECT_EQ(journal[index].function, row.function);
        EXPECT_EQ(journal[index].forced, 1);
        if (HasFailure())
            break;
    }
}

constexpr CK_RV kFailures[] = {CKR_GENERAL_ERROR, CKR_DEVICE_REMOVED, CKR_SESSION_HANDLE_INVALID,
                               CKR_TOKEN_NOT_PRESENT};

struct NamedFlow
{
    const char* name;
    FlowDescription flow;
};

const NamedFlow kFlows[] = {
    {"ReaderSelection", {FlowKind::ReaderSelection}},
    {"Connect", {FlowKind::Connect}},
};

std::vector<SweepCase> AllCases()
{
    // The names live as long as the test program: Google Test keeps the parameters.
    static std::vector<std::string> names;
    std::vector<SweepCase> cases;
    for (const NamedFlow& flow : kFlows)
        for (CK_RV rv : kFailures)
            names.push_back(std::string(flow.name) + ReturnValueText(rv).substr(4));
    std::size_t name = 0;
    for (const NamedFlow& flow : kFlows)
        for (CK_RV rv : kFailures)
            cases.push_back({names[name++].c_str(), flow.flow, rv});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Flows, FaultSweepTest, ::testing::ValuesIn(AllCases()), NameOfCase());

} // namespace
} // namespace fault_sweep
