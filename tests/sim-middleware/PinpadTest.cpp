// PIN entry on a pinpad reader's keypad: null PINs, scripted holders, blocking calls.
#include "SimModuleFixture.h"

#include <chrono>
#include <future>

namespace simtest {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kPinpadReader = 1;
constexpr CK_SLOT_ID kPinpadPin1Slot = 3;
constexpr CK_SLOT_ID kPinpadPin2Slot = 4;
constexpr unsigned long kDelayMs = 150;

class PinpadTest : public SimModuleTest
{
protected:
    void SetUp() override
    {
        SimModuleTest::SetUp();
        LoadState(kTwoReaderState);
        ASSERT_EQ(sim_set_keypad_delay(kPinpadReader, kDelayMs), 0);
    }

    void Queue(SimKeypadAction action, const char* first = nullptr, const char* second = nullptr)
    {
        ASSERT_EQ(sim_queue_keypad(kPinpadReader, action, first, second), 0) << sim_last_error();
    }

    // Runs a call and tells how long it blocked.
    template <typename Call> static CK_RV Timed(Call call, milliseconds& took)
    {
        const auto start = Clock::now();
        const CK_RV rv = call();
        took = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
        return rv;
    }

    CK_RV KeypadLogin(CK_SESSION_HANDLE session, CK_USER_TYPE user)
    {
        return m_p11->C_Login(session, user, nullptr, 0);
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
    milliseconds took{};
    EXPECT_EQ(Timed([&] { return KeypadLogin(session, CKU_USER); }, took), CKR_OK);
    EXPECT_GE(took.count(), static_cast<long>(kDelayMs));
    CK_SESSION_INFO info{};
    ASSERT_EQ(m_p11->C_GetSessionInfo(session, &info), CKR_OK);
    EXPECT_EQ(info.state, CKS_RO_USER_FUNCTIONS);
}

TEST_F(PinpadTest, KeypadChangeTakesTheCurrentAndTheNewPin)
{
    Queue(SIM_KEYPAD_DIGITS, "123456", "135790");
    Queue(SIM_KEYPAD_DIGITS, "135790");
    const CK_SESSION_HANDLE session = OpenSession(kPinpadPin2Slot, true);
    EXPECT_EQ(m_p11->C_SetPIN(session, nullptr, 0, nullptr, 0), CKR_OK);
    EXPECT_EQ(KeypadLogin(session, CKU_USER), CKR_OK);
}

TEST_F(PinpadTest, KeypadUnblockTakesThePukThenTheNewPin)
{
    ASSERT_EQ(sim_set_pin(kPinpadPin1Slot, SIM_USER_PIN, nullptr, 0), 0);
    Queue(SIM_KEYPAD_DIGITS, "12345678");
    Queue(SIM_KEYPAD_DIGITS, "8642");
    const CK_SESSION_HANDLE session = OpenSession(kPinpadPin1Slot, true);
    ASSERT_EQ(KeypadLogin(session, CKU_SO), CKR_OK);
    EXPECT_EQ(m_p11->C_InitPIN(session, nullptr, 0), CKR_OK);
    EXPECT_EQ(sim_pin_tries_left(kPinpadPin1Slot, SIM_USER_PIN), 3);
    ASSERT_EQ(m_p11->C_Logout(session), CKR_OK);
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
        bool waits;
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
        milliseconds took{};
        EXPECT_EQ(Timed([&] { return KeypadLogin(session, CKU_USER); }, took), test.expected)
            << test.name;
        EXPECT_EQ(took.count() >= static_cast<long>(kDelayMs), test.waits) << test.name;
        EXPECT_EQ(sim_pin_tries_left(kPinpadPin1Slot, SIM_USER_PIN), test.triesLeft) << test.name;
        ASSERT_EQ(sim_set_pin(kPinpadPin1Slot, SIM_USER_PIN, nullptr, 3), 0);
        ASSERT_EQ(m_p11->C_CloseSession(session), CKR_OK);
    }
}

TEST_F(PinpadTest, NobodyTypingEndsCancelledAfterTheDelay)
{
    const CK_SESSION_HANDLE session = OpenSession(kPinpadPin2Slot, true);
    milliseconds took{};
    EXPECT_EQ(Timed([&] { return m_p11->C_SetPIN(session, nullptr, 0, nullptr, 0); }, took),
              CKR_FUNCTION_CANCELED);
    EXPECT_GE(took.count(), static_cast<long>(kDelayMs));
}

TEST_F(PinpadTest, NullPinsNeedAPinpadAndComeTogether)
{
    const CK_SESSION_HANDLE plain = OpenSession(1, true);
    EXPECT_EQ(m_p11->C_Login(plain, CKU_USER, nullptr, 0), CKR_ARGUMENTS_BAD);
    EXPECT_EQ(m_p11->C_SetPIN(plain, nullptr, 0, nullptr, 0), CKR_ARGUMENTS_BAD);

    Queue(SIM_KEYPAD_DIGITS, "1234", "5678");
    const CK_SESSION_HANDLE pinpad = OpenSession(kPinpadPin1Slot, true);
    CK_UTF8CHAR pin[] = "1234";
    EXPECT_EQ(m_p11->C_SetPIN(pinpad, pin, 4, nullptr, 0), CKR_ARGUMENTS_BAD);
    // The scripted entry was not used up by the refused calls.
    EXPECT_EQ(m_p11->C_SetPIN(pinpad, nullptr, 0, nullptr, 0), CKR_OK);
}

TEST_F(PinpadTest, ChecksComeBeforeTheKeypad)
{
    Queue(SIM_KEYPAD_DIGITS, "1234", "5678");
    const CK_SESSION_HANDLE readOnly = OpenSession(kPinpadPin1Slot, false);
    milliseconds took{};
    EXPECT_EQ(Timed([&] { return m_p11->C_SetPIN(readOnly, nullptr, 0, nullptr, 0); }, took),
              CKR_SESSION_READ_ONLY);
    EXPECT_LT(took.count(), static_cast<long>(kDelayMs));
    EXPECT_EQ(m_p11->C_InitPIN(readOnly, nullptr, 0), CKR_USER_NOT_LOGGED_IN);
}

TEST_F(PinpadTest, CardPulledWhileTheHolderTypesEndsInDeviceRemoved)
{
    Queue(SIM_KEYPAD_DIGITS, "1234");
    const CK_SESSION_HANDLE session = OpenSession(kPinpadPin1Slot, false);
    auto login = std::async(std::launch::async, [&] { return KeypadLogin(session, CKU_USER); });
    ASSERT_TRUE(WaitUntil([] { return sim_keypad_prompting(kPinpadReader) == 1; }));
    ASSERT_EQ(sim_remove_card(kPinpadReader), 0);
    EXPECT_EQ(login.get(), CKR_DEVICE_REMOVED);
    // Control calls are no module calls: nothing overlapped.
    EXPECT_EQ(sim_overlap_detected(), 0);
}

TEST_F(PinpadTest, ReaderPromptsOnlyWhileACallWaitsForTheHolder)
{
    Queue(SIM_KEYPAD_DIGITS, "1234");
    const CK_SESSION_HANDLE session = OpenSession(kPinpadPin1Slot, false);
    EXPECT_EQ(sim_keypad_prompting(kPinpadReader), 0);
    auto login = std::async(std::launch::async, [&] { return KeypadLogin(session, CKU_USER); });
    ASSERT_TRUE(WaitUntil([] { return sim_keypad_prompting(kPinpadReader) == 1; }));
    EXPECT_EQ(sim_calls_in_flight(), 1);
    EXPECT_EQ(sim_keypad_prompting(0), 0);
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
    const CK_SESSION_HANDLE session = OpenSession(1, false);
    EXPECT_EQ(KeypadLogin(session, CKU_USER), CKR_FUNCTION_CANCELED);
    EXPECT_EQ(KeypadLogin(session, CKU_USER), CKR_OK);
    EXPECT_EQ(sim_queue_keypad(5, SIM_KEYPAD_CANCEL, nullptr, nullptr), -1);
}

TEST(PinpadControl, KeypadNeedsAPinpadReader)
{
    sim_reset();
    EXPECT_EQ(sim_queue_keypad(0, SIM_KEYPAD_CANCEL, nullptr, nullptr), -1);
    EXPECT_STREQ(sim_last_error(), "reader 0 has no keypad");
    EXPECT_EQ(sim_set_keypad_delay(0, 10), -1);
    sim_reset();
}

} // namespace
} // namespace simtest
