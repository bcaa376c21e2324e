// Every module call of a PIN operation's successful run made to fail in turn, with each of a
// few answers: the operation must end as the table says, having made that call, with every
// session it opened closed, every login logged out and every secret wiped. The tables are
// written from what each operation promises: a failing logout or close is not the holder's
// business, the card has done what was asked; a keypad call's failure is the operation's,
// its login included; a token that cannot tell its state gets the keyboard.

#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "PinOperationFixture.h"
#include "SimulatedCard.h"

namespace pin_operation {
namespace {

using Lines = std::vector<std::string>;
using Kind = PinOutcomeKind;

// How a run ends when the row's call fails: the outcome's kind and way (failed: the forced
// answer is the outcome's return value; otherwise the run ends as it would have), and
// everything the holder met on the way.
struct SweepRow
{
    const char* function;
    int occurrence;
    Kind kind;
    PinEntryWay way;
    bool failed;
    Lines met;
};

constexpr PinEntryWay kKeyboard = PinEntryWay::Keyboard;
constexpr PinEntryWay kKeypad = PinEntryWay::Keypad;

const char kKeyboard3[] = "keyboard, 3 tries";
const char kKeypad3[] = "keypad, 3 tries";
const char kRetry[] = "retry question";

std::string Told(Kind kind)
{
    return std::string("told ") + KindName(kind);
}

// The call fails, and its answer ends the run as kind, after the holder met before.
SweepRow Fails(const char* function, int occurrence, Kind kind, PinEntryWay way, Lines before)
{
    before.push_back(Told(kind));
    return {function, occurrence, kind, way, true, std::move(before)};
}
// The call fails, and the run still ends done, after the holder met before.
SweepRow StillDone(const char* function, int occurrence, PinEntryWay way, Lines before)
{
    before.push_back(Told(Kind::Done));
    return {function, occurrence, Kind::Done, way, false, std::move(before)};
}

struct SweepFlow
{
    const char* name;
    PinOperationKind operation;
    PinKind pin;
    bool keypad;
    // The holder first gives a wrong PIN or PUK, answers Yes, then gives the right one.
    bool retry;
    // Every call of the successful run, in order, and the end when it fails.
    std::vector<SweepRow> rows;
};

void PrintTo(const SweepFlow& flow, std::ostream* out)
{
    *out << flow.name;
}

// PIN2's slot is first made sure to be on the card's reader, before any dialog.
std::vector<SweepRow> WithReaderCheck(PinKind pin, std::vector<SweepRow> rows)
{
    if (pin == PinKind::Pin2)
        rows.insert(rows.begin(),
                    {Fails("C_GetSlotInfo", 1, Kind::SlotNotOnCardReader, kKeyboard, {}),
                     Fails("C_GetSlotInfo", 2, Kind::SlotNotOnCardReader, kKeyboard, {})});
    return rows;
}

const char* CallOf(PinOperationKind operation)
{
    return operation == PinOperationKind::Change ? "C_SetPIN" : "C_InitPIN";
}

// A token that cannot tell its state offers the usual three tries, which the card has too.
std::vector<SweepRow> KeyboardRows(PinOperationKind operation)
{
    return {StillDone("C_GetTokenInfo", 1, kKeyboard, {kKeyboard3}),
            Fails("C_OpenSession", 1, Kind::SessionFailed, kKeyboard, {kKeyboard3}),
            Fails("C_Login", 1, Kind::LoginFailed, kKeyboard, {kKeyboard3}),
            Fails(CallOf(operation), 1, Kind::AnswerLost, kKeyboard, {kKeyboard3}),
            StillDone("C_Logout", 1, kKeyboard, {kKeyboard3}),
            StillDone("C_CloseSession", 1, kKeyboard, {kKeyboard3})};
}

// Without the token's state there is no keypad to speak of: the keyboard serves.
std::vector<SweepRow> KeypadRows(PinOperationKind operation)
{
    std::vector<SweepRow> rows = {StillDone("C_GetTokenInfo", 1, kKeyboard, {kKeyboard3}),
                                  Fails("C_OpenSession", 1, Kind::SessionFailed, kKeypad, {})};
    if (operation == PinOperationKind::Unblock)
        rows.push_back(Fails("C_Login", 1, Kind::AnswerLost, kKeypad, {kKeypad3}));
    rows.push_back(Fails(CallOf(operation), 1, Kind::AnswerLost, kKeypad, {kKeypad3}));
    rows.push_back(StillDone("C_CloseSession", 1, kKeypad, {kKeypad3}));
    return rows;
}

// A wrong secret first: the calls of the refused try, then those of the right one, whose
// dialog offers the tries the wrong one left, or the usual three when the token cannot tell.
std::vector<SweepRow> KeyboardRetryRows(PinOperationKind operation)
{
    const Lines again = {kKeyboard3, kRetry, "keyboard, 2 tries"};
    return {StillDone("C_GetTokenInfo", 1, kKeyboard, again),
            Fails("C_OpenSession", 1, Kind::SessionFailed, kKeyboard, {kKeyboard3}),
            // The login that refuses the wrong secret.
            Fails("C_Login", 1, Kind::LoginFailed, kKeyboard, {kKeyboard3}),
            StillDone("C_CloseSession", 1, kKeyboard, again),
            StillDone("C_GetTokenInfo", 2, kKeyboard, {kKeyboard3, kRetry, kKeyboard3}),
            Fails("C_OpenSession", 2, Kind::SessionFailed, kKeyboard, again),
            Fails("C_Login", 2, Kind::LoginFailed, kKeyboard, again),
            Fails(CallOf(operation), 1, Kind::AnswerLost, kKeyboard, again),
            StillDone("C_Logout", 1, kKeyboard, again),
            StillDone("C_CloseSession", 2, kKeyboard, again)};
}

std::vector<SweepRow> KeypadRetryRows(PinOperationKind operation)
{
    // The keypad call that refuses the wrong secret: the change's only one, the unblock's
    // login.
    const char* refusing = operation == PinOperationKind::Change ? "C_SetPIN" : "C_Login";
    const Lines again = {kKeypad3, kRetry, "keypad, 2 tries"};
    std::vector<SweepRow> rows = {
        // The keyboard takes the right secrets at once.
        StillDone("C_GetTokenInfo", 1, kKeyboard, {kKeyboard3}),
        Fails("C_OpenSession", 1, Kind::SessionFailed, kKeypad, {}),
        Fails(refusing, 1, Kind::AnswerLost, kKeypad, {kKeypad3}),
        StillDone("C_CloseSession", 1, kKeypad, again),
        StillDone("C_GetTokenInfo", 2, kKeyboard, {kKeypad3, kRetry, kKeyboard3}),
        Fails("C_OpenSession", 2, Kind::SessionFailed, kKeypad, {kKeypad3, kRetry}),
        Fails(refusing, 2, Kind::AnswerLost, kKeypad, again)};
    if (operation == PinOperationKind::Unblock)
        rows.push_back(Fails("C_InitPIN", 1, Kind::AnswerLost, kKeypad, again));
    rows.push_back(StillDone("C_CloseSession", 2, kKeypad, again));
    return rows;
}

// A check is a login and its logout: a failing logout or close leaves the PIN found right.
std::vector<SweepRow> CheckKeyboardRows()
{
    return {StillDone("C_GetTokenInfo", 1, kKeyboard, {kKeyboard3}),
            Fails("C_OpenSession", 1, Kind::SessionFailed, kKeyboard, {kKeyboard3}),
            Fails("C_Login", 1, Kind::LoginFailed, kKeyboard, {kKeyboard3}),
            StillDone("C_Logout", 1, kKeyboard, {kKeyboard3}),
            StillDone("C_CloseSession", 1, kKeyboard, {kKeyboard3})};
}

// The keypad's login is the whole check: its failure is the login's.
std::vector<SweepRow> CheckKeypadRows()
{
    return {StillDone("C_GetTokenInfo", 1, kKeyboard, {kKeyboard3}),
            Fails("C_OpenSession", 1, Kind::SessionFailed, kKeypad, {}),
            Fails("C_Login", 1, Kind::LoginFailed, kKeypad, {kKeypad3}),
            StillDone("C_Logout", 1, kKeypad, {kKeypad3}),
            StillDone("C_CloseSession", 1, kKeypad, {kKeypad3})};
}

SweepFlow Flow(const char* name, PinOperationKind operation, PinKind pin, bool keypad, bool retry)
{
    std::vector<SweepRow> rows;
    if (operation == PinOperationKind::Check)
        rows = keypad ? CheckKeypadRows() : CheckKeyboardRows();
    else if (retry)
        rows = keypad ? KeypadRetryRows(operation) : KeyboardRetryRows(operation);
    else
        rows = keypad ? KeypadRows(operation) : KeyboardRows(operation);
    return {name, operation, pin, keypad, retry, WithReaderCheck(pin, rows)};
}

constexpr PinOperationKind kChange = PinOperationKind::Change;
constexpr PinOperationKind kUnblock = PinOperationKind::Unblock;
constexpr PinOperationKind kCheck = PinOperationKind::Check;

const SweepFlow kFlows[] = {
    Flow("ChangePin1Keyboard", kChange, PinKind::Pin1, false, false),
    Flow("ChangePin2Keyboard", kChange, PinKind::Pin2, false, false),
    Flow("ChangePin1Keypad", kChange, PinKind::Pin1, true, false),
    Flow("ChangePin2Keypad", kChange, PinKind::Pin2, true, false),
    Flow("UnblockPin1Keyboard", kUnblock, PinKind::Pin1, false, false),
    Flow("UnblockPin2Keyboard", kUnblock, PinKind::Pin2, false, false),
    Flow("UnblockPin1Keypad", kUnblock, PinKind::Pin1, true, false),
    Flow("UnblockPin2Keypad", kUnblock, PinKind::Pin2, true, false),
    Flow("ChangePin1KeyboardRetry", kChange, PinKind::Pin1, false, true),
    Flow("ChangePin1KeypadRetry", kChange, PinKind::Pin1, true, true),
    Flow("UnblockPin1KeyboardRetry", kUnblock, PinKind::Pin1, false, true),
    Flow("UnblockPin1KeypadRetry", kUnblock, PinKind::Pin1, true, true),
    Flow("CheckPin1Keyboard", kCheck, PinKind::Pin1, false, false),
    Flow("CheckPin2Keyboard", kCheck, PinKind::Pin2, false, false),
    Flow("CheckPin1Keypad", kCheck, PinKind::Pin1, true, false),
    Flow("CheckPin2Keypad", kCheck, PinKind::Pin2, true, false),
};

constexpr CK_RV kFailures[] = {CKR_GENERAL_ERROR, CKR_DEVICE_REMOVED, CKR_SESSION_HANDLE_INVALID,
                               CKR_TOKEN_NOT_PRESENT};

class PinFaultSweepTest : public PinOperationTest, public ::testing::WithParamInterface<SweepFlow>
{
protected:
    const char* Secret() const
    {
        if (GetParam().operation == kUnblock)
            return kPuk;
        return GetParam().pin == PinKind::Pin2 ? kPin2 : kPin1;
    }
    const char* WrongSecret() const
    {
        if (GetParam().operation == kUnblock)
            return "87654321";
        return GetParam().pin == PinKind::Pin2 ? "999999" : "9999";
    }
    const char* NewPin() const { return GetParam().pin == PinKind::Pin2 ? "654321" : "4321"; }

    // A fresh card and holder, the keypad scripted for the run.
    void PrepareRun()
    {
        const SweepFlow& flow = GetParam();
        LoadCard(flow.keypad);
        m_holder = ScriptedHolder();
        m_holder.retryAnswers = {true};
        // The keyboard's holder types what the flow says; a keypad flow that falls to the
        // keyboard is typed right at once.
        if (flow.retry && !flow.keypad)
            m_holder.typed.push_back(Typed{WrongSecret(), NewPin()});
        m_holder.typed.push_back(Typed{Secret(), NewPin()});
        if (!flow.keypad)
            return;
        if (flow.operation == kCheck) {
            QueueKeypad(Secret(), nullptr);
            return;
        }
        if (flow.operation == kChange) {
            if (flow.retry)
                QueueKeypad(WrongSecret(), NewPin());
            QueueKeypad(Secret(), NewPin());
            return;
        }
        if (flow.retry)
            QueueKeypad(WrongSecret(), nullptr);
        QueueKeypad(Secret(), nullptr);
        QueueKeypad(NewPin(), nullptr);
    }

    static void QueueKeypad(const char* first, const char* second)
    {
        ASSERT_EQ(sim_queue_keypad(0, SIM_KEYPAD_DIGITS, first, second), 0) << sim_last_error();
    }

    PinOutcome RunFlow() { return Run(GetParam().operation, GetParam().pin); }
};

std::string CallText(const std::string& function, int occurrence)
{
    return function + " #" + std::to_string(occurrence);
}

TEST_P(PinFaultSweepTest, EachCallOfTheRunFailingInTurn)
{
    const SweepFlow& flow = GetParam();
    PrepareRun();
    const PinOutcome success = RunFlow();
    const PinEntryWay successWay = flow.keypad ? kKeypad : kKeyboard;
    EXPECT_EQ(success, (PinOutcome{Kind::Done, CKR_OK, successWay}));
    // The run's last call, the session's close, is one whose failure leaves the run as it is.
    EXPECT_EQ(m_holder.met, flow.rows.back().met);
    Lines made;
    std::map<std::string, int> occurrences;
    for (const std::string& function : Calls())
        made.push_back(CallText(function, ++occurrences[function]));
    Lines expected;
    for (const SweepRow& row : flow.rows)
        expected.push_back(CallText(row.function, row.occurrence));
    ASSERT_EQ(made, expected) << "the run's calls are not the table's";
    ExpectNothingLeftBehind();
    ASSERT_FALSE(HasFailure()) << "the successful run went wrong";

    for (const CK_RV rv : kFailures) {
        for (std::size_t index = 0; index < flow.rows.size(); ++index) {
            const SweepRow& row = flow.rows[index];
            SCOPED_TRACE("call " + std::to_string(index + 1) + " of the run, " +
                         CallText(row.function, row.occurrence) + ", answering " +
                         std::to_string(rv));
            PrepareRun();
            ASSERT_EQ(sim_force_result(row.function, row.occurrence, rv), 0) << sim_last_error();

            const PinOutcome outcome = RunFlow();

            EXPECT_EQ(outcome, (PinOutcome{row.kind, row.failed ? rv : CKR_OK, row.way}));
            EXPECT_EQ(m_holder.met, row.met);
            const std::vector<SimCallRecord> journal = Journal();
            ASSERT_GT(journal.size(), index);
            EXPECT_EQ(journal[index].function, std::string(row.function));
            EXPECT_EQ(journal[index].forced, 1);
            ExpectNothingLeftBehind();
            if (HasFailure())
                return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Flows, PinFaultSweepTest, ::testing::ValuesIn(kFlows),
                         [](const ::testing::TestParamInfo<SweepFlow>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace pin_operation
