// The rules read from the simulated middleware's journal: sessions closed, logins logged
// out, calls on the main thread; and the fixture's tear-down applying them.

#include <cstring>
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
#include "gui/MyKelvaneFrame.h"

namespace {

using Lines = std::vector<std::string>;

// Made-up thread numbers. They need only differ, since the test itself tells the rule which one is
// the main thread.
constexpr unsigned long kMain = 100;
constexpr unsigned long kWorker = 200;

// A short form of a journal record for the table below. Only the function name is required; the
// defaults describe a successful call on the main thread that names no session, slot or PIN. The
// rows fill the fields by position, so their order must not change.
struct Call
{
    const char* function;
    CK_SESSION_HANDLE session = SIM_NOT_APPLICABLE;
    CK_SLOT_ID slot = SIM_NOT_APPLICABLE;
    CK_RV result = CKR_OK;
    // 0 for a login that passes a PIN, 1 for one that passes none and leaves it to the keypad, -1
    // for calls without a PIN.
    int nullPins = -1;
    unsigned long thread = kMain;
};

std::vector<SimCallRecord> JournalOf(std::initializer_list<Call> calls)
{
    std::vector<SimCallRecord> journal;
    for (const Call& call : calls) {
        // Zeroing the record clears the fields that are not set below and gives the copied name
        // its terminator, since the copy leaves the last byte alone.
        SimCallRecord record{};
        // Numbered from 1, as the expected messages count: in a journal of open, login and close,
        // the close is call 3.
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

// One journal with the lines each of the three rules must return for it. An empty list means the
// rule is kept.
struct RulesCase
{
    const char* name;
    std::vector<SimCallRecord> journal;
    Lines leftOpen;
    Lines notLoggedOut;
    Lines offTheMainThread;
};

void PrintTo(const RulesCase& c, std::ostream* out)
{
    *out << c.name;
}

// The rules work on the journal they are given, so neither the application nor the module is
// started here.
class ModuleCallRulesTest : public ::testing::TestWithParam<RulesCase>
{
};

// Every journal goes through all three rules, so a row also shows that a breach of one is not
// reported by another by mistake.
TEST_P(ModuleCallRulesTest, NameEachBreach)
{
    EXPECT_EQ(SessionsLeftOpen(GetParam().journal), GetParam().leftOpen);
    EXPECT_EQ(LoginsNotLoggedOut(GetParam().journal), GetParam().notLoggedOut);
    EXPECT_EQ(CallsOffTheMainThread(GetParam().journal, kMain), GetParam().offTheMainThread);
}

// The shared calls use session 7 on slot 1. Only the open names the slot, so the rules must carry
// it over from there to describe the session in later messages.
const Call kOpen{"C_OpenSession", 7, 1};
const Call kClose{"C_CloseSession", 7};
// The 0 makes this a keyboard login, the kind that needs a logout and must come from the main
// thread.
const Call kLogin{"C_Login", 7, SIM_NOT_APPLICABLE, CKR_OK, 0};
const Call kLogout{"C_Logout", 7};

// A close counts even if it failed, while a failed open leaves nothing to close and a failed login
// nothing to log out. Logout belongs to the token: with session 8 on slot 1 its logout also covers
// the login on session 7, but with session 8 on slot 2 the close of session 7, call 5, is a
// breach. Calls with a null PIN may come from a worker and need no logout; the same login with a
// PIN may not.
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

// The fixture applies the rules after every test; here they are applied early, on a journal
// that breaks them, then the breach is repaired so that the tear-down passes.
class ModuleRulesTearDownTest : public KelvaneAppTest
{
protected:
    // The reader and card are loaded before the application starts, and the module is initialised
    // before its function list is fetched. A fatal failure in any of these steps keeps the test
    // body from running.
    void SetUp() override
    {
        KelvaneAppTest::SetUp();
        LoadSimState(ReaderStateText("Test Reader", HolderCardText()));
        ASSERT_TRUE(StartKelvane());
        ASSERT_TRUE(Window().InitializePkcs11Module());
        m_module = MainWindowTestAccess().Module();
        // The tests call through this pointer without checking it again.
        ASSERT_NE(m_module, nullptr);
    }

    // A failed open is reported with EXPECT because ASSERT cannot be used in a function that
    // returns a value. The caller then gets the invalid handle.
    CK_SESSION_HANDLE OpenSession()
    {
        CK_SESSION_HANDLE session = CK_INVALID_HANDLE;
        // The serial flag is required by PKCS #11. Without the read-write flag the session is
        // read-only, which is enough for opening, logging in and closing.
        EXPECT_EQ(m_module->C_OpenSession(sim_reader_first_slot(0), CKF_SERIAL_SESSION, nullptr,
                                          nullptr, &session),
                  static_cast<CK_RV>(CKR_OK));
        return session;
    }

    CK_FUNCTION_LIST_PTR m_module = nullptr;
};

TEST_F(ModuleRulesTearDownTest, ASessionLeftOpenIsABreach)
{
    const CK_SESSION_HANDLE session = OpenSession();

    // The open is in the journal without a close, which is the single failure expected here.
    EXPECT_NONFATAL_FAILURE(ExpectModuleRulesKept(), "was never closed");

    // The close joins the same journal after the open, so the tear-down finds the pair complete.
    m_module->C_CloseSession(session);
}

TEST_F(ModuleRulesTearDownTest, AKeyboardLoginWithoutLogoutIsABreach)
{
    const CK_SESSION_HANDLE session = OpenSession();
    // Passing a PIN is what makes this a keyboard login. The array has no terminator, so its size
    // is the PIN length, 4.
    CK_UTF8CHAR pin[] = {'1', '2', '3', '4'};
    ASSERT_EQ(m_module->C_Login(session, CKU_USER, pin, sizeof pin), static_cast<CK_RV>(CKR_OK));
    // Closed before the check on purpose: an open session would be a second breach, and the check
    // below accepts exactly one failure.
    m_module->C_CloseSession(session);

    EXPECT_NONFATAL_FAILURE(ExpectModuleRulesKept(), "was not followed by C_Logout");

    // A logout can no longer repair this, as it would come after the close, so the journal is
    // emptied for the tear-down.
    sim_journal_clear();
}

TEST_F(ModuleRulesTearDownTest, ACallFromAnotherThreadIsABreach)
{
    // Drops the calls made during set-up, so that the worker's call is the first one, as the
    // expected text says.
    sim_journal_clear();
    // Joined at once, so the call is recorded before the rules are checked and no two threads use
    // the module together.
    std::thread([this] {
        CK_ULONG count = 0;
        // A null list asks for the number of slots only, so no buffer is needed.
        m_module->C_GetSlotList(CK_TRUE, nullptr, &count);
    }).join();

    // The text stops before the thread number, which differs from run to run.
    EXPECT_NONFATAL_FAILURE(ExpectModuleRulesKept(), "C_GetSlotList (call 1) came from thread");

    // The recorded thread cannot be changed afterwards, so clearing the journal is the way to let
    // the tear-down pass.
    sim_journal_clear();
}

} // namespace
