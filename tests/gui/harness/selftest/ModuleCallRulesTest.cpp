// The rules read from the simulated middleware's journal: sessions closed, logins logged
// out, calls on the main thread; the recording module's journal read in the same terms; and
// the fixture's tear-down applying them to either journal.

#include <cstring>
#include <fstream>
#include <initializer_list>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "CaseName.h"
#include "HolderCertificates.h"
#include "KelvaneAppTest.h"
#include "MainWindowAccess.h"
#include "ModuleCallRules.h"
#include "SimulatedCard.h"
#include "TemporaryFolder.h"
#include "gui/MyKelvaneFrame.h"

namespace {

using Lines = std::vector<std::string>;

// Made-up thread numbers for the journals built by hand. The expected messages below spell them
// out as 100 and 200, so a change here must be made in those texts too.
constexpr unsigned long kMain = 100;
constexpr unsigned long kWorker = 200;

// One row of a hand-made journal. The cases fill it by position, so the order of the fields
// matters: {"C_Login", 7, SIM_NOT_APPLICABLE, CKR_OK, 0} is a login on session 7 that succeeded
// with a PIN given. Whatever a row leaves out takes its default, which stands for a successful
// call on the main thread.
struct Call
{
    const char* function;
    CK_SESSION_HANDLE session = SIM_NOT_APPLICABLE;
    CK_SLOT_ID slot = SIM_NOT_APPLICABLE;
    CK_RV result = CKR_OK;
    // -1 for a call that takes no PIN, 0 for one that was given its PIN, 1 for one with a null
    // PIN, as a keypad login makes. The rules treat the last two differently.
    int nullPins = -1;
    unsigned long thread = kMain;
};

// Builds the journal from the rows in their order, so that a case can be written as a short list
// of calls and its messages can name them by position.
std::vector<SimCallRecord> JournalOf(std::initializer_list<Call> calls)
{
    std::vector<SimCallRecord> journal;
    for (const Call& call : calls) {
        // The braces zero the whole record. The copy of the name below relies on it: it fills at
        // most all bytes but the last, which stays zero and ends the string.
        SimCallRecord record{};
        // Taken before the record is added, so the first call is number 1, as in "(call 1)" of the
        // expected messages.
        record.sequence = journal.size() + 1;
        std::strncpy(record.function, call.function, sizeof record.function - 1);
        record.session = call.session;
        record.slot = call.slot;
        record.result = call.result;
        record.null_pins = call.nullPins;
        record.thread_id = call.thread;
        journal.push_back(record);
    }
    return journal;
}

// A journal with the exact lines each of the three rules should give for it. An empty list means
// that the rule is kept, so every case also checks that a breach of one rule isn't reported by
// another.
struct RulesCase
{
    const char* name;
    std::vector<SimCallRecord> journal;
    Lines leftOpen;
    Lines notLoggedOut;
    Lines offTheMainThread;
};

// GoogleTest finds this overload by the type of its argument and prints the case's name in place
// of the bytes of the struct.
void PrintTo(const RulesCase& c, std::ostream* out)
{
    *out << c.name;
}

// Needs no application and no module: the rules are plain functions of a journal, so these cases
// run on the hand-made records alone.
class ModuleCallRulesTest : public ::testing::TestWithParam<RulesCase>
{
};

// Compares whole lists, so an extra line, a missing one or another wording fails as well. The main
// thread has to be passed in, since a journal holds only thread numbers and doesn't say which is
// the main one.
TEST_P(ModuleCallRulesTest, NameEachBreach)
{
    EXPECT_EQ(SessionsLeftOpen(GetParam().journal), GetParam().leftOpen);
    EXPECT_EQ(LoginsNotLoggedOut(GetParam().journal), GetParam().notLoggedOut);
    EXPECT_EQ(CallsOffTheMainThread(GetParam().journal, kMain), GetParam().offTheMainThread);
}

// The usual calls, all on session 7, which is opened on slot 1. Only the open names the slot; the
// messages of later calls get "on slot 1" by way of the session.
const Call kOpen{"C_OpenSession", 7, 1};
const Call kClose{"C_CloseSession", 7};
// The 0 says that the PIN was given, which makes this a keyboard login and so one that must be
// logged out.
const Call kLogin{"C_Login", 7, SIM_NOT_APPLICABLE, CKR_OK, 0};
const Call kLogout{"C_Logout", 7};

// The cases mark the edges of the rules. A close counts even if it returns an error, C_Finalize
// ends every session, C_CloseAllSessions only those of its slot, and a failed open or login leaves
// nothing to undo. A logout on session 8 answers the login on session 7 while both are on slot 1,
// but not when 8 is on slot 2, because PKCS #11 keeps the login per token. Calls with a null PIN
// may come from a worker, and such a login needs no logout.
INSTANTIATE_TEST_SUITE_P(
    Journals, ModuleCallRulesTest,
    ::testing::Values(
        RulesCase{"session opened and closed", JournalOf({kOpen, kClose}), {}, {}, {}},
        RulesCase{"session never closed",
                  JournalOf({kOpen}),
                  {"session 7 on slot 1 opened by C_OpenSession (call 1) was never closed"},
                  {},
                  {}},
        RulesCase{"session closed by a close that failed",
                  JournalOf({kOpen, {"C_CloseSession", 7, SIM_NOT_APPLICABLE, CKR_DEVICE_ERROR}}),
                  {},
                  {},
                  {}},
        RulesCase{"another session closed",
                  JournalOf({kOpen, {"C_CloseSession", 8}}),
                  {"session 7 on slot 1 opened by C_OpenSession (call 1) was never closed"},
                  {},
                  {}},
        RulesCase{
            "failed open", JournalOf({{"C_OpenSession", 7, 1, CKR_DEVICE_ERROR}}), {}, {}, {}},
        RulesCase{"closed by finalising", JournalOf({kOpen, {"C_Finalize"}}), {}, {}, {}},
        RulesCase{"closed with all of its slot",
                  JournalOf({kOpen, {"C_CloseAllSessions", SIM_NOT_APPLICABLE, 1}}),
                  {},
                  {},
                  {}},
        RulesCase{"all of another slot closed",
                  JournalOf({kOpen, {"C_CloseAllSessions", SIM_NOT_APPLICABLE, 2}}),
                  {"session 7 on slot 1 opened by C_OpenSession (call 1) was never closed"},
                  {},
                  {}},
        RulesCase{"login, logout, close", JournalOf({kOpen, kLogin, kLogout, kClose}), {}, {}, {}},
        RulesCase{"login, close",
                  JournalOf({kOpen, kLogin, kClose}),
                  {},
                  {"C_Login (call 2) on session 7 on slot 1 opened by C_OpenSession (call 1) was "
                   "not followed by C_Logout before C_CloseSession (call 3)"},
                  {}},
        RulesCase{"login, finalise",
                  JournalOf({kOpen, kLogin, {"C_Finalize"}}),
                  {},
                  {"C_Login (call 2) on session 7 on slot 1 opened by C_OpenSession (call 1) was "
                   "not followed by C_Logout before C_Finalize (call 3)"},
                  {}},
        RulesCase{"login, then the journal ends",
                  JournalOf({kOpen, kLogin}),
                  {"session 7 on slot 1 opened by C_OpenSession (call 1) was never closed"},
                  {"C_Login (call 2) on session 7 was never followed by C_Logout"},
                  {}},
        RulesCase{
            "failed login, close",
            JournalOf({kOpen, {"C_Login", 7, SIM_NOT_APPLICABLE, CKR_PIN_INCORRECT, 0}, kClose}),
            {},
            {},
            {}},
        RulesCase{"logout on another session of the token",
                  JournalOf({kOpen,
                             {"C_OpenSession", 8, 1},
                             kLogin,
                             {"C_Logout", 8},
                             kClose,
                             {"C_CloseSession", 8}}),
                  {},
                  {},
                  {}},
        RulesCase{"logout on a session of another token",
                  JournalOf({kOpen,
                             {"C_OpenSession", 8, 2},
                             kLogin,
                             {"C_Logout", 8},
                             kClose,
                             {"C_CloseSession", 8}}),
                  {},
                  {"C_Login (call 3) on session 7 on slot 1 opened by C_OpenSession (call 1) was "
                   "not followed by C_Logout before C_CloseSession (call 5)"},
                  {}},
        RulesCase{"keypad login on a worker, close",
                  JournalOf({kOpen,
                             {"C_Login", 7, SIM_NOT_APPLICABLE, CKR_OK, 1, kWorker},
                             {"C_InitPIN", 7, SIM_NOT_APPLICABLE, CKR_OK, 1, kWorker},
                             kClose}),
                  {},
                  {},
                  {}},
        RulesCase{
            "keyboard login on a worker",
            JournalOf(
                {kOpen, {"C_Login", 7, SIM_NOT_APPLICABLE, CKR_OK, 0, kWorker}, kLogout, kClose}),
            {},
            {},
            {"C_Login (call 2) came from thread 200, not from the main thread 100"}},
        RulesCase{"other call on a worker",
                  JournalOf({{"C_GetTokenInfo", SIM_NOT_APPLICABLE, 1, CKR_OK, -1, kWorker}}),
                  {},
                  {},
                  {"C_GetTokenInfo (call 1) came from thread 200, not from the main thread 100"}}),
    NameOfCase());

// A journal as the recording module writes it, in front of a module that keeps none: a
// session opened, a login that another thread's call overlapped, nothing ended.
TEST(RecordedModuleJournalTest, IsReadAsTheSimulatedMiddlewaresJournal)
{
    const std::string folder = MakeTemporaryFolder("kelvane-recorded");
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/module-calls.log";
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before it is read. Calls are numbered as they enter: C_GetSlotList returns before the first
    // C_Login does, yet it is call 3 and the login call 2.
    std::ofstream(path) << "enter C_OpenSession 100\n"
                           "leave C_OpenSession 100 rv=0x0 slot=52 session=7\n"
                           "enter C_Login 100 user=CKU_USER pins=given\n"
                           "enter C_GetSlotList 200\n"
                           "leave C_GetSlotList 200 rv=0x0\n"
                           "leave C_Login 100 user=CKU_USER pins=given rv=0x0 session=7\n"
                           "enter C_Login 200 user=CKU_SO pins=null\n"
                           "leave C_Login 200 user=CKU_SO pins=null rv=0xA0 session=7\n"
                           "enter C_CloseSession 100\n";

    const RecordedModuleJournal recorded = ReadRecordedModuleJournal(path);
    // The records are already in memory, so the folder can go before the checks and a failed one
    // leaves nothing behind.
    std::filesystem::remove_all(folder);

    Lines described;
    // The casts to a signed type make a slot, session or user that doesn't apply read as -1
    // instead of a huge number. The result is printed in decimal, so rv=0xA0 becomes 160.
    for (const SimCallRecord& call : recorded.calls)
        described.push_back(std::to_string(call.sequence) + " " + call.function + " thread " +
                            std::to_string(call.thread_id) + " slot " +
                            std::to_string(static_cast<long>(call.slot)) + " session " +
                            std::to_string(static_cast<long>(call.session)) + " user " +
                            std::to_string(static_cast<long>(call.user_type)) + " null pins " +
                            std::to_string(call.null_pins) + " rv " + std::to_string(call.result));
    // The close never returned: it is not in the journal, as a call still running is not in
    // the simulated middleware's.
    EXPECT_EQ(described, (Lines{"1 C_OpenSession thread 100 slot 52 session 7 user -1 null pins "
                                "-1 rv 0",
                                "2 C_Login thread 100 slot -1 session 7 user 1 null pins 0 rv 0",
                                "3 C_GetSlotList thread 200 slot -1 session -1 user -1 null pins "
                                "-1 rv 0",
                                "4 C_Login thread 200 slot -1 session 7 user 0 null pins 1 rv "
                                "160"}));
    EXPECT_EQ(recorded.callsAtOnce,
              (Lines{"C_GetSlotList (call 3) from thread 200 entered while C_Login (call 2) from "
                     "thread 100 ran"}));
    // The C_CloseSession that only entered doesn't count as a close, so session 7 is still open
    // here.
    EXPECT_EQ(SessionsLeftOpen(recorded.calls),
              Lines{"session 7 on slot 52 opened by C_OpenSession (call 1) was never closed"});
    // Only call 2 is named: the login of call 4 returned an error and so left nobody logged in.
    EXPECT_EQ(LoginsNotLoggedOut(recorded.calls),
              Lines{"C_Login (call 2) on session 7 was never followed by C_Logout"});
    // Call 4 came from thread 200 too, but with a null PIN, which this rule allows.
    EXPECT_EQ(CallsOffTheMainThread(recorded.calls, 100),
              Lines{"C_GetSlotList (call 3) came from thread 200, not from the main thread 100"});
}

// Whose journal the tear-down reads: the simulated middleware's own, or the recording
// module's in front of it, as in front of a module that keeps none.
enum class ModuleJournal
{
    Simulated,
    Recorded
};

// PrintToStringParamName makes the end of the test's name from this text, so it may hold only
// letters, digits and underscores.
void PrintTo(ModuleJournal journal, std::ostream* out)
{
    *out << (journal == ModuleJournal::Simulated ? "Simulated" : "Recorded");
}

// The fixture applies the rules after every test; here they are applied early, on a journal
// that breaks them, then the breach is repaired so that the tear-down passes.
class ModuleRulesTearDownTest : public KelvaneAppTest,
                                public ::testing::WithParamInterface<ModuleJournal>
{
protected:
    // The card and the choice of module come before the start of the application and the loading
    // of the module. With Recorded, the function list fetched at the end is then that of the
    // recording module, and the calls the tests make through it land in its journal.
    void SetUp() override
    {
        KelvaneAppTest::SetUp();
        LoadSimState(ReaderStateText("Test Reader", HolderCardText()));
        if (GetParam() == ModuleJournal::Recorded)
            UseRecordedModule(KELVANE_SIM_MODULE_FILE);
        ASSERT_TRUE(StartKelvane());
        ASSERT_TRUE(Window().InitializePkcs11Module());
        m_module = MainWindowTestAccess().Module();
        ASSERT_NE(m_module, nullptr);
    }

    // Opens a read-only session straight through the module, past the application, so the test
    // itself must close it or clear the journal. The check is an EXPECT because an ASSERT can't be
    // used in a function that returns a value.
    CK_SESSION_HANDLE OpenSession()
    {
        CK_SESSION_HANDLE session = CK_INVALID_HANDLE;
        EXPECT_EQ(m_module->C_OpenSession(sim_reader_first_slot(0), CKF_SERIAL_SESSION, nullptr,
                                          nullptr, &session),
                  static_cast<CK_RV>(CKR_OK));
        return session;
    }

    // Borrowed from the loaded module and never freed here.
    CK_FUNCTION_LIST_PTR m_module = nullptr;
};

TEST_P(ModuleRulesTearDownTest, ASessionLeftOpenIsABreach)
{
    const CK_SESSION_HANDLE session = OpenSession();

    // This macro wants exactly one failure with the given text, so each of these tests breaks a
    // single rule.
    EXPECT_NONFATAL_FAILURE(ExpectModuleRulesKept(), "was never closed");

    // The late close mends the breach itself, so the journal needn't be cleared for the tear-down.
    m_module->C_CloseSession(session);
}

TEST_P(ModuleRulesTearDownTest, AKeyboardLoginWithoutLogoutIsABreach)
{
    const CK_SESSION_HANDLE session = OpenSession();
    // Four characters without a terminating zero, so that sizeof gives the length of the PIN, 4.
    CK_UTF8CHAR pin[] = {'1', '2', '3', '4'};
    ASSERT_EQ(m_module->C_Login(session, CKU_USER, pin, sizeof pin), static_cast<CK_RV>(CKR_OK));
    // Closed before the check, so that only the login rule is broken. With the session still open
    // the message would read "was never followed by" instead.
    m_module->C_CloseSession(session);

    EXPECT_NONFATAL_FAILURE(ExpectModuleRulesKept(), "was not followed by C_Logout");

    // The session is gone and can't be logged out any more, so the breach has to be wiped from the
    // journal.
    ClearModuleJournal();
}

TEST_P(ModuleRulesTearDownTest, ACallFromAnotherThreadIsABreach)
{
    // Drops the calls made during SetUp, so that the one below is call 1, as the expected text
    // says.
    ClearModuleJournal();
    // Joined at once, so the call has returned and is in the journal when the rules are read. The
    // null list asks only for the number of slots.
    std::thread([this] {
        CK_ULONG count = 0;
        m_module->C_GetSlotList(CK_TRUE, nullptr, &count);
    }).join();

    EXPECT_NONFATAL_FAILURE(ExpectModuleRulesKept(), "C_GetSlotList (call 1) came from thread");

    ClearModuleJournal();
}

INSTANTIATE_TEST_SUITE_P(Journals, ModuleRulesTearDownTest,
                         ::testing::Values(ModuleJournal::Simulated, ModuleJournal::Recorded),
                         ::testing::PrintToStringParamName());

// Takes over the set-up, but is run only with the recording module: just then do two journals of
// the same calls exist to compare.
class RecordedJournalTest : public ModuleRulesTearDownTest
{
};

// What the recording module journals is what the simulated middleware saw, in the terms the
// rules read: a card read, and a login logged out, on the card's sessions.
TEST_P(RecordedJournalTest, TellsWhatTheSimulatedMiddlewaresOwnTells)
{
    // The sequence numbers are compared too, so both journals must start afresh at the same call.
    ClearModuleJournal();
    MainWindowTestAccess().ClickConnect();
    const CK_SESSION_HANDLE session = OpenSession();
    CK_UTF8CHAR pin[] = {'1', '2', '3', '4'};
    m_module->C_Login(session, CKU_USER, pin, sizeof pin);
    m_module->C_Logout(session);
    m_module->C_CloseSession(session);

    // Puts a journal into lines that can be compared. Sessions, slots, users and PINs are added
    // only for the calls that open, close, log in or log out, so a difference in those fields on
    // another call doesn't fail the test.
    const auto described = [](const std::vector<SimCallRecord>& journal) {
        Lines calls;
        for (const SimCallRecord& call : journal) {
            // Made a string because == on the record's character array would compare addresses,
            // not text.
            const std::string function = call.function;
            std::string text = std::to_string(call.sequence) + " " + function + " rv " +
                               std::to_string(call.result) + " thread " +
                               std::to_string(call.thread_id);
            if (function == "C_OpenSession" || function == "C_CloseSession" ||
                function == "C_Login" || function == "C_Logout")
                text += " session " + std::to_string(call.session);
            if (function == "C_OpenSession")
                text += " slot " + std::to_string(call.slot);
            if (function == "C_Login")
                text += " user " + std::to_string(call.user_type) + " null pins " +
                        std::to_string(call.null_pins);
            calls.push_back(text);
        }
        return calls;
    };
    const std::optional<std::string> journal = RecordingJournal();
    ASSERT_TRUE(journal) << "the recording module is not at the module path";
    const RecordedModuleJournal recorded = ReadRecordedModuleJournal(*journal);
    EXPECT_EQ(described(recorded.calls), described(Journal()));
    // Two empty journals would be equal as well. One session is opened by this test, so at least
    // two must come from the click on Connect.
    EXPECT_GE(CallCount("C_OpenSession"), 3);
    EXPECT_EQ(recorded.callsAtOnce, Lines{});
}

// A suite of its own needs its own instantiation; the one of the base class doesn't reach it.
INSTANTIATE_TEST_SUITE_P(Journals, RecordedJournalTest, ::testing::Values(ModuleJournal::Recorded),
                         ::testing::PrintToStringParamName());

} // namespace
