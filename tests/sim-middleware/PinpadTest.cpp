// PIN entry on a pinpad reader's keypad: null PINs, scripted holders, blocking calls.
#include "SimModuleFixture.h"

#include <chrono>
#include <future>

namespace simtest {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Control calls (sim_...) take this zero-based reader index, while module calls take slot numbers.
// The first reader of the two-reader state has slots 1 and 2, so the pinpad reader, index 1, has
// slots 3 and 4.
constexpr int kPinpadReader = 1;
constexpr CK_SLOT_ID kPinpadPin1Slot = 3;
constexpr CK_SLOT_ID kPinpadPin2Slot = 4;
// How long a test lets a call run before it calls the call stuck; only a broken module
// takes that long.
constexpr std::chrono::seconds kPatience{10};

// A wait of zero seconds polls without blocking.
bool Finished(const std::future<CK_RV>& call)
{
    return call.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// The wait is bounded so that a call that never returns shows up as a failed check.
bool FinishesInTime(const std::future<CK_RV>& call)
{
    return call.wait_for(kPatience) == std::future_status::ready;
}

// Each keypad test scripts the holder with Queue and then makes a module call with null PINs,
// which sends the module to the keypad. To observe a call while it blocks, a test closes the gate
// with Hold, starts the call on another thread, waits for PromptingSoon, makes its checks and then
// opens the gate with Release. Hold has to come before the call starts; otherwise the entry could
// be over before the prompt is seen.
class PinpadTest : public SimModuleTest
{
protected:
    void SetUp() override
    {
        SimModuleTest::SetUp();
        // The slot constants above are right only for this state, so it must be loaded before a
        // test opens a session.
        LoadState(kTwoReaderState);
    }

    void TearDown() override
    {
        // A failed test must not leave a call waiting at the gate.
        sim_release_keypad(kPinpadReader);
        SimModuleTest::TearDown();
    }

    // Entries are used up in order, one for each operation that reaches the keypad. A PIN change
    // takes both strings from one entry, the current PIN and then the new one; a login takes only
    // the first.
    void Queue(SimKeypadAction action, const char* first = nullptr, const char* second = nullptr)
    {
        ASSERT_EQ(sim_queue_keypad(kPinpadReader, action, first, second), 0) << sim_last_error();
    }

    // ASSERT_EQ ends only the function it stands in. A failure in these helpers is recorded, but
    // the calling test goes on.
    void Hold() { ASSERT_EQ(sim_hold_keypad(kPinpadReader), 0) << sim_last_error(); }
    void Release() { ASSERT_EQ(sim_release_keypad(kPinpadReader), 0) << sim_last_error(); }

    static bool PromptingSoon()
    {
        // The comparison with 1 matters: an unknown reader gives -1, which would count as true on
        // its own.
        return WaitUntil([] { return sim_keypad_prompting(kPinpadReader) == 1; });
    }

    CK_RV KeypadLogin(CK_SESSION_HANDLE session, CK_USER_TYPE user)
    {
        // The null pointer with length 0 is what asks for entry on the reader.
        return m_p11->C_Login(session, user, nullptr, 0);
    }

    std::future<CK_RV> StartKeypadLogin(CK_SESSION_HANDLE session, CK_USER_TYPE user)
    {
        // std::launch::async forces a thread of its own. A deferred call would not start until
        // get(), and the prompt would never come. Session and user are copied because the
        // parameters are gone once this function returns.
        return std::async(std::launch::async, [=, this] { return KeypadLogin(session, user); });
    }

    std::future<CK_RV> StartKeypadChange(CK_SESSION_HANDLE session)
    {
        return std::async(std::launch::async,
                          [=, this] { return m_p11->C_SetPIN(session, nullptr, 0, nullptr, 0); });
    }

    CK_STATE SessionState(CK_SESSION_HANDLE session)
    {
        CK_SESSION_INFO info{};
        // A function that returns a value cannot use ASSERT_EQ, so a failed call is recorded and
        // the zeroed info supplies the state.
        EXPECT_EQ(m_p11->C_GetSessionInfo(session, &info), CKR_OK);
        return info.state;
    }
};

TEST_F(PinpadTest, PinpadTokensHaveAProtectedAuthenticationPath)
{
    EXPECT_NE(TokenFlags(kPinpadPin1Slot) & CKF_PROTECTED_AUTHENTICATION_PATH, 0u);
    EXPECT_NE(TokenFlags(kPinpadPin2Slot) & CKF_PROTECTED_AUTHENTICATION_PATH, 0u);
    EXPECT_EQ(TokenFlags(1) & CKF_PROTECTED_AUTHENTICATION_PATH, 0u);
}

TEST_F(PinpadTest, KeypadLoginBlocksWhileTheHolderTypes)
{
    Queue(SIM_KEYPAD_DIGITS, "1234");
    const CK_SESSION_HANDLE session = OpenSession(kPinpadPin1Slot, false);
    Hold();
    auto login = StartKeypadLogin(session, CKU_USER);
    ASSERT_TRUE(PromptingSoon());
    EXPECT_FALSE(Finished(login));
    // The blocked login counts as a module call in flight until the holder is done.
    EXPECT_EQ(sim_calls_in_flight(), 1);

    Release();
    ASSERT_TRUE(FinishesInTime(login));
    EXPECT_EQ(login.get(), CKR_OK);
    EXPECT_EQ(sim_keypad_prompting(kPinpadReader), 0);
    EXPECT_EQ(SessionState(session), CKS_RO_USER_FUNCTIONS);
}

TEST_F(PinpadTest, KeypadChangeTakesTheCurrentAndTheNewPin)
{
    // The first entry serves the change with both PINs and the second serves the login. That login
    // succeeds only if the card really took 135790.
    Queue(SIM_KEYPAD_DIGITS, "123456", "135790");
    Queue(SIM_KEYPAD_DIGITS, "135790");
    const CK_SESSION_HANDLE session = OpenSession(kPinpadPin2Slot, true);
    EXPECT_EQ(m_p11->C_SetPIN(session, nullptr, 0, nullptr, 0), CKR_OK);
    EXPECT_EQ(KeypadLogin(session, CKU_USER), CKR_OK);
}

TEST_F(PinpadTest, KeypadUnblockTakesThePukThenTheNewPin)
{
    // Setting the tries to 0 blocks PIN1, so only the PUK can bring it back.
    ASSERT_EQ(sim_set_pin(kPinpadPin1Slot, SIM_USER_PIN, nullptr, 0), 0);
    // Unlike a change, an unblock uses two entries: C_Login takes the PUK and C_InitPIN the new
    // PIN.
    Queue(SIM_KEYPAD_DIGITS, "12345678");
    Queue(SIM_KEYPAD_DIGITS, "8642");
    const CK_SESSION_HANDLE session = OpenSession(kPinpadPin1Slot, true);
    ASSERT_EQ(KeypadLogin(session, CKU_SO), CKR_OK);
    EXPECT_EQ(m_p11->C_InitPIN(session, nullptr, 0), CKR_OK);
    // A successful unblock also restores the tries, here from 0 to 3.
    EXPECT_EQ(sim_pin_tries_left(kPinpadPin1Slot, SIM_USER_PIN), 3);
    ASSERT_EQ(m_p11->C_Logout(session), CKR_OK);
    // The PIN comes from memory this time, so a pinpad slot accepts both ways of entry.
    EXPECT_EQ(Login(session, CKU_USER, "8642"), CKR_OK);
}

TEST_F(PinpadTest, KeypadOutcomesReachTheCaller)
{
    struct Case
    {
        const char* name;
        SimKeypadAction action;
        const char* digits;
        CK_RV expected;
        // False for a reader that refuses the command outright: it never prompts, so waiting for a
        // prompt would fail.
        bool waits;
        // Only a wrong PIN costs a try; a cancelled, timed-out or unsupported entry leaves all 3.
        int triesLeft;
    };
    const Case cases[] = {
        {"cancel on the reader", SIM_KEYPAD_CANCEL, nullptr, CKR_FUNCTION_CANCELED, true, 3},
        {"reader time-out", SIM_KEYPAD_TIMEOUT, nullptr, CKR_FUNCTION_CANCELED, true, 3},
        {"reader cannot do it", SIM_KEYPAD_NOT_SUPPORTED, nullptr, CKR_FUNCTION_NOT_SUPPORTED,
         false, 3},
        {"wrong PIN typed", SIM_KEYPAD_DIGITS, "0000", CKR_PIN_INCORRECT, true, 2},
    };
    for (const Case& test : cases) {
        Queue(test.action, test.digits);
        const CK_SESSION_HANDLE session = OpenSession(kPinpadPin1Slot, false);
        Hold();
        auto login = StartKeypadLogin(session, CKU_USER);
        if (test.waits) {
            ASSERT_TRUE(PromptingSoon()) << test.name;
            EXPECT_FALSE(Finished(login)) << test.name;
            // Nothing reaches the card before the holder is done.
            EXPECT_EQ(sim_pin_tries_left(kPinpadPin1Slot, SIM_USER_PIN), 3) << test.name;
            Release();
        }
        // A reader that refuses the command answers with the gate still held.
        ASSERT_TRUE(FinishesInTime(login)) << test.name;
        EXPECT_EQ(login.get(), test.expected) << test.name;
        EXPECT_EQ(sim_keypad_prompting(kPinpadReader), 0) << test.name;
        EXPECT_EQ(sim_pin_tries_left(kPinpadPin1Slot, SIM_USER_PIN), test.triesLeft) << test.name;
        // Cases that waited have already opened the gate, and releasing it again succeeds. For the
        // refused command this is the first release.
        Release();
        // The wrong PIN leaves 2 tries, while every waiting case expects to start from 3.
        ASSERT_EQ(sim_set_pin(kPinpadPin1Slot, SIM_USER_PIN, nullptr, 3), 0);
        ASSERT_EQ(m_p11->C_CloseSession(session), CKR_OK);
    }
}

TEST_F(PinpadTest, NobodyTypingEndsCancelledWhenTheReaderGivesUp)
{
    // Nothing is queued in this test. An empty script stands for a holder who never types, and it
    // ends like a reader time-out without costing a try.
    const CK_SESSION_HANDLE session = OpenSession(kPinpadPin2Slot, true);
    Hold();
    auto change = StartKeypadChange(session);
    ASSERT_TRUE(PromptingSoon());
    EXPECT_FALSE(Finished(change));
    Release();
    ASSERT_TRUE(FinishesInTime(change));
    EXPECT_EQ(change.get(), CKR_FUNCTION_CANCELED);
    EXPECT_EQ(sim_pin_tries_left(kPinpadPin2Slot, SIM_USER_PIN), 3);
}

TEST_F(PinpadTest, KeypadDelayStillAppliesOnceTheGateOpens)
{
    constexpr milliseconds kDelay{150};
    ASSERT_EQ(sim_set_keypad_delay(kPinpadReader, kDelay.count()), 0);
    Queue(SIM_KEYPAD_DIGITS, "1234");
    Queue(SIM_KEYPAD_DIGITS, "1234");

    // Without the gate the delay alone holds the call.
    const CK_SESSION_HANDLE first = OpenSession(kPinpadPin1Slot, false);
    // A steady clock is not moved by changes to the system time. Only a lower bound is checked,
    // since a busy machine can make the call take longer but not shorter.
    const auto start = Clock::now();
    EXPECT_EQ(KeypadLogin(first, CKU_USER), CKR_OK);
    EXPECT_GE(Clock::now() - start, kDelay);

    // Opening the gate at once does not cut the delay short.
    ASSERT_EQ(m_p11->C_CloseSession(first), CKR_OK);
    // Closing the token's last session also logs the user out, so the second login is not refused
    // as a repeat.
    const CK_SESSION_HANDLE second = OpenSession(kPinpadPin1Slot, false);
    Hold();
    const auto gated = Clock::now();
    auto login = StartKeypadLogin(second, CKU_USER);
    ASSERT_TRUE(PromptingSoon());
    Release();
    ASSERT_TRUE(FinishesInTime(login));
    EXPECT_EQ(login.get(), CKR_OK);
    EXPECT_GE(Clock::now() - gated, kDelay);
}

TEST_F(PinpadTest, NullPinsNeedAPinpadAndComeTogether)
{
    const CK_SESSION_HANDLE plain = OpenSession(1, true);
    EXPECT_EQ(m_p11->C_Login(plain, CKU_USER, nullptr, 0), CKR_ARGUMENTS_BAD);
    EXPECT_EQ(m_p11->C_SetPIN(plain, nullptr, 0, nullptr, 0), CKR_ARGUMENTS_BAD);

    Queue(SIM_KEYPAD_DIGITS, "1234", "5678");
    const CK_SESSION_HANDLE pinpad = OpenSession(kPinpadPin1Slot, true);
    CK_UTF8CHAR pin[] = "1234";
    // One PIN in memory and one from the keypad is no valid mix, even on a pinpad reader: both
    // must be null or neither.
    EXPECT_EQ(m_p11->C_SetPIN(pinpad, pin, 4, nullptr, 0), CKR_ARGUMENTS_BAD);
    // The scripted entry was not used up by the refused calls.
    EXPECT_EQ(m_p11->C_SetPIN(pinpad, nullptr, 0, nullptr, 0), CKR_OK);
}

TEST_F(PinpadTest, ChecksComeBeforeTheKeypad)
{
    Queue(SIM_KEYPAD_DIGITS, "1234", "5678");
    const CK_SESSION_HANDLE readOnly = OpenSession(kPinpadPin1Slot, false);
    Hold();
    // Refused without prompting: they answer although the gate is held.
    auto change = StartKeypadChange(readOnly);
    ASSERT_TRUE(FinishesInTime(change));
    EXPECT_EQ(change.get(), CKR_SESSION_READ_ONLY);
    // Capturing by reference works because the call is over before readOnly goes out of scope.
    auto unblock =
        std::async(std::launch::async, [&] { return m_p11->C_InitPIN(readOnly, nullptr, 0); });
    ASSERT_TRUE(FinishesInTime(unblock));
    EXPECT_EQ(unblock.get(), CKR_USER_NOT_LOGGED_IN);
    EXPECT_EQ(sim_keypad_prompting(kPinpadReader), 0);

    // The scripted entry is still there for the first call that reaches the keypad.
    Release();
    ASSERT_EQ(m_p11->C_CloseSession(readOnly), CKR_OK);
    // A session keeps the access it was opened with, so the change needs a new read-write session.
    const CK_SESSION_HANDLE readWrite = OpenSession(kPinpadPin1Slot, true);
    EXPECT_EQ(m_p11->C_SetPIN(readWrite, nullptr, 0, nullptr, 0), CKR_OK);
    EXPECT_EQ(Login(readWrite, CKU_USER, "5678"), CKR_OK);
}

TEST_F(PinpadTest, CardPulledWhileTheHolderTypesEndsInDeviceRemoved)
{
    Queue(SIM_KEYPAD_DIGITS, "1234");
    const CK_SESSION_HANDLE session = OpenSession(kPinpadPin1Slot, false);
    Hold();
    auto login = StartKeypadLogin(session, CKU_USER);
    ASSERT_TRUE(PromptingSoon());
    ASSERT_EQ(sim_remove_card(kPinpadReader), 0);
    // The removal ends the entry although the gate is still held.
    ASSERT_TRUE(FinishesInTime(login));
    EXPECT_EQ(login.get(), CKR_DEVICE_REMOVED);
    // Control calls are no module calls: nothing overlapped.
    EXPECT_EQ(sim_overlap_detected(), 0);
}

TEST_F(PinpadTest, ResetEndsAWaitingEntry)
{
    const CK_SESSION_HANDLE session = OpenSession(kPinpadPin1Slot, false);
    Hold();
    auto login = StartKeypadLogin(session, CKU_USER);
    ASSERT_TRUE(PromptingSoon());
    // The reset comes while the login is still blocked. It leaves the module uninitialized, which
    // is the answer the waiting call brings back.
    sim_reset();
    ASSERT_TRUE(FinishesInTime(login));
    EXPECT_EQ(login.get(), CKR_CRYPTOKI_NOT_INITIALIZED);
}

TEST_F(PinpadTest, GateHoldsEveryWaitingCallUntilReleased)
{
    Queue(SIM_KEYPAD_DIGITS, "1234");
    Queue(SIM_KEYPAD_DIGITS, "123456");
    const CK_SESSION_HANDLE pin1 = OpenSession(kPinpadPin1Slot, false);
    const CK_SESSION_HANDLE pin2 = OpenSession(kPinpadPin2Slot, false);
    Hold();
    auto first = StartKeypadLogin(pin1, CKU_USER);
    // Entries go out in order, so the PIN1 login must be at the keypad before the PIN2 login
    // starts. Swapped entries would give each call the wrong PIN.
    ASSERT_TRUE(PromptingSoon());
    auto second = StartKeypadLogin(pin2, CKU_USER);
    // The prompt is already showing for the first call and says nothing about the second, so the
    // number of calls in flight is used instead.
    ASSERT_TRUE(WaitUntil([] { return sim_calls_in_flight() == 2; }));
    EXPECT_FALSE(Finished(first));
    Release();
    ASSERT_TRUE(FinishesInTime(first));
    ASSERT_TRUE(FinishesInTime(second));
    EXPECT_EQ(first.get(), CKR_OK);
    EXPECT_EQ(second.get(), CKR_OK);
}

TEST_F(PinpadTest, ReaderPromptsOnlyWhileACallWaitsForTheHolder)
{
    Queue(SIM_KEYPAD_DIGITS, "1234");
    const CK_SESSION_HANDLE session = OpenSession(kPinpadPin1Slot, false);
    EXPECT_EQ(sim_keypad_prompting(kPinpadReader), 0);
    Hold();
    auto login = StartKeypadLogin(session, CKU_USER);
    ASSERT_TRUE(PromptingSoon());
    EXPECT_EQ(sim_calls_in_flight(), 1);
    // A reader without a keypad answers 0, not prompting, while an index with no reader gives -1,
    // as the last check shows.
    EXPECT_EQ(sim_keypad_prompting(0), 0);
    Release();
    ASSERT_TRUE(FinishesInTime(login));
    EXPECT_EQ(login.get(), CKR_OK);
    EXPECT_EQ(sim_keypad_prompting(kPinpadReader), 0);
    EXPECT_EQ(sim_calls_in_flight(), 0);
    EXPECT_EQ(sim_keypad_prompting(7), -1);
}

TEST_F(PinpadTest, KeypadScriptCanComeWithTheState)
{
    LoadState(R"(
[reader]
name = Scripted Pinpad
pinpad = yes
keypad_delay_ms = 20
keypad = cancel
keypad = digits 1234
[card]
)");
    // This state has a single reader, so its PIN1 slot is 1 and not kPinpadPin1Slot.
    const CK_SESSION_HANDLE session = OpenSession(1, false);
    // The scripted lines are used from top to bottom: the first login meets the cancel and the
    // second gets the digits.
    EXPECT_EQ(KeypadLogin(session, CKU_USER), CKR_FUNCTION_CANCELED);
    EXPECT_EQ(KeypadLogin(session, CKU_USER), CKR_OK);
    EXPECT_EQ(sim_queue_keypad(5, SIM_KEYPAD_CANCEL, nullptr, nullptr), -1);
}

// No fixture is used, so the control functions are shown to work without its setup. The suite
// needs its own name because GoogleTest does not allow TEST and TEST_F in the same suite.
TEST(PinpadControl, KeypadNeedsAPinpadReader)
{
    sim_reset();
    EXPECT_EQ(sim_queue_keypad(0, SIM_KEYPAD_CANCEL, nullptr, nullptr), -1);
    EXPECT_STREQ(sim_last_error(), "reader 0 has no keypad");
    EXPECT_EQ(sim_set_keypad_delay(0, 10), -1);
    EXPECT_EQ(sim_hold_keypad(0), -1);
    EXPECT_STREQ(sim_last_error(), "reader 0 has no keypad");
    // Index 3 names no reader at all, which is reported differently from a reader that exists but
    // has no keypad.
    EXPECT_EQ(sim_release_keypad(3), -1);
    EXPECT_STREQ(sim_last_error(), "no reader 3");
    // The simulator's state is shared by the whole process, so it is reset again for whatever test
    // runs next.
    sim_reset();
}

} // namespace
} // namespace simtest
