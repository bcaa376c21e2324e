// The PIN check without a window, on the keyboard and on the reader's keypad, against the
// simulated card. Each case gives the card's state and the holder's answers, and looks at the
// outcome (with the tries a wrong PIN left), at what the holder was asked, at the calls the
// module received, and at the card's own counter afterwards; every case leaves no session,
// login or secret behind.

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PinOperationFixture.h"
#include "SimulatedCard.h"

namespace pin_operation {
namespace {

using Lines = std::vector<std::string>;
using Kind = PinOutcomeKind;
constexpr PinOperationKind kCheck = PinOperationKind::Check;
constexpr PinEntryWay kKeyboard = PinEntryWay::Keyboard;
constexpr PinEntryWay kKeypad = PinEntryWay::Keypad;

void QueueDigits(const char* digits)
{
    ASSERT_EQ(sim_queue_keypad(0, SIM_KEYPAD_DIGITS, digits, nullptr), 0) << sim_last_error();
}

void QueueKeypad(SimKeypadAction action)
{
    ASSERT_EQ(sim_queue_keypad(0, action, nullptr, nullptr), 0) << sim_last_error();
}

void Force(const char* function, CK_RV rv, unsigned long nth = 1)
{
    ASSERT_EQ(sim_force_result(function, nth, rv), 0) << sim_last_error();
}

void TriesLeft(CK_SLOT_ID slot, int tries)
{
    ASSERT_EQ(sim_set_pin(slot, SIM_USER_PIN, nullptr, tries), 0) << sim_last_error();
}

struct CheckCase
{
    const char* name;
    PinKind pin;
    bool keypadReader;
    // Sets the card up once loaded: the keypad's script, tries, forced answers.
    std::function<void(CK_SLOT_ID pinSlot)> setUp;
    std::deque<std::optional<Typed>> typed;
    PinOutcome outcome;
    Lines met;
    Lines calls;
    // The card's own count of the PIN's tries afterwards.
    int triesAfter;
};

void PrintTo(const CheckCase& c, std::ostream* out)
{
    *out << c.name;
}

Typed Pin(const char* pin)
{
    return {pin, ""};
}

Lines AfterReaderCheck(Lines calls)
{
    calls.insert(calls.begin(), {"C_GetSlotInfo", "C_GetSlotInfo"});
    return calls;
}

const Lines kKeyboardCheck = {"C_GetTokenInfo", "C_OpenSession", "C_Login", "C_Logout",
                              "C_CloseSession"};
// The token is asked for the tries the refusal left while the session still stands.
const Lines kKeyboardWrongPin = {"C_GetTokenInfo", "C_OpenSession", "C_Login", "C_GetTokenInfo",
                                 "C_CloseSession"};

// clang-format off
const CheckCase kCases[] = {
    {"RightPin1OnTheKeyboard", PinKind::Pin1, false, {},
     {Pin(kPin1)},
     {Kind::Done, CKR_OK, kKeyboard},
     {"keyboard, 3 tries", "told Done"},
     kKeyboardCheck, 3},
    {"RightPin2OnTheKeyboard", PinKind::Pin2, false, {},
     {Pin(kPin2)},
     {Kind::Done, CKR_OK, kKeyboard},
     {"keyboard, 3 tries", "told Done"},
     AfterReaderCheck(kKeyboardCheck), 3},
    // No retry question: the check ends, telling the tries the card counts now.
    {"WrongPinOnTheKeyboard", PinKind::Pin1, false, {},
     {Pin("9999")},
     {Kind::WrongSecret, CKR_PIN_INCORRECT, kKeyboard, 2},
     {"keyboard, 3 tries", "told WrongSecret"},
     kKeyboardWrongPin, 2},
    // The right PIN fills the counter the wrong ones had emptied.
    {"RightPinAfterTwoWrongOnes", PinKind::Pin2, false,
     [](CK_SLOT_ID slot) { TriesLeft(slot, 1); },
     {Pin(kPin2)},
     {Kind::Done, CKR_OK, kKeyboard},
     {"keyboard, 1 tries", "told Done"},
     AfterReaderCheck(kKeyboardCheck), 3},
    {"WrongPinAtTheLastTry", PinKind::Pin1, false,
     [](CK_SLOT_ID slot) { TriesLeft(slot, 1); },
     {Pin("9999")},
     {Kind::Locked, CKR_PIN_INCORRECT, kKeyboard},
     {"keyboard, 1 tries", "told Locked"},
     kKeyboardWrongPin, 0},
    // The token cannot tell the tries after the refusal: none are made up.
    {"WrongPinWhoseTriesTheTokenCannotTell", PinKind::Pin1, false,
     [](CK_SLOT_ID) { Force("C_GetTokenInfo", CKR_DEVICE_ERROR, 2); },
     {Pin("9999")},
     {Kind::WrongSecret, CKR_PIN_INCORRECT, kKeyboard, std::nullopt},
     {"keyboard, 3 tries", "told WrongSecret"},
     kKeyboardWrongPin, 2},
    // A token that raises no flag of the PIN's state says nothing of its count.
    {"WrongPinOnATokenThatTellsNoCount", PinKind::Pin1, false,
     [](CK_SLOT_ID slot) {
         ASSERT_EQ(sim_force_token_flags(slot, CKF_TOKEN_INITIALIZED | CKF_USER_PIN_INITIALIZED |
                                                   CKF_LOGIN_REQUIRED), 0);
     },
     {Pin("9999")},
     {Kind::WrongSecret, CKR_PIN_INCORRECT, kKeyboard, std::nullopt},
     {"keyboard, 3 tries", "told WrongSecret"},
     kKeyboardWrongPin, 2},
    {"BlockedPin", PinKind::Pin1, false,
     [](CK_SLOT_ID slot) { TriesLeft(slot, 0); },
     {},
     {Kind::Blocked, CKR_OK, kKeyboard},
     {"told Blocked"},
     {"C_GetTokenInfo"}, 0},
    {"CancelledAtTheKeyboard", PinKind::Pin1, false, {},
     {std::nullopt},
     {Kind::Cancelled, CKR_OK, kKeyboard},
     {"keyboard, 3 tries", "told Cancelled"},
     {"C_GetTokenInfo"}, 3},
    {"WithoutASession", PinKind::Pin1, false,
     [](CK_SLOT_ID) { Force("C_OpenSession", CKR_TOKEN_NOT_PRESENT); },
     {Pin(kPin1)},
     {Kind::SessionFailed, CKR_TOKEN_NOT_PRESENT, kKeyboard},
     {"keyboard, 3 tries", "told SessionFailed"},
     {"C_GetTokenInfo", "C_OpenSession"}, 3},
    {"LoginFailsOnTheKeyboard", PinKind::Pin1, false,
     [](CK_SLOT_ID) { Force("C_Login", CKR_DEVICE_ERROR); },
     {Pin(kPin1)},
     {Kind::LoginFailed, CKR_DEVICE_ERROR, kKeyboard},
     {"keyboard, 3 tries", "told LoginFailed"},
     {"C_GetTokenInfo", "C_OpenSession", "C_Login", "C_CloseSession"}, 3},
    // The keypad's worker logs in and out itself.
    {"RightPin1OnTheKeypad", PinKind::Pin1, true,
     [](CK_SLOT_ID) { QueueDigits(kPin1); },
     {},
     {Kind::Done, CKR_OK, kKeypad},
     {"keypad, 3 tries", "told Done"},
     {"C_GetTokenInfo", "C_OpenSession", "C_Login", "C_Logout", "C_CloseSession"}, 3},
    {"WrongPin2OnTheKeypad", PinKind::Pin2, true,
     [](CK_SLOT_ID) { QueueDigits("999999"); },
     {},
     {Kind::WrongSecret, CKR_PIN_INCORRECT, kKeypad, 2},
     {"keypad, 3 tries", "told WrongSecret"},
     AfterReaderCheck({"C_GetTokenInfo", "C_OpenSession", "C_Login", "C_CloseSession",
                       "C_GetTokenInfo"}), 2},
    {"CancelledOnTheKeypad", PinKind::Pin1, true,
     [](CK_SLOT_ID) { QueueKeypad(SIM_KEYPAD_CANCEL); },
     {},
     {Kind::Cancelled, CKR_FUNCTION_CANCELED, kKeypad},
     {"keypad, 3 tries", "told Cancelled"},
     {"C_GetTokenInfo", "C_OpenSession", "C_Login", "C_CloseSession"}, 3},
    // The card left at the keypad's login: the login's failure, whatever the module says.
    {"LoginFailsOnTheKeypad", PinKind::Pin1, true,
     [](CK_SLOT_ID) { Force("C_Login", CKR_DEVICE_REMOVED); },
     {},
     {Kind::LoginFailed, CKR_DEVICE_REMOVED, kKeypad},
     {"keypad, 3 tries", "told LoginFailed"},
     {"C_GetTokenInfo", "C_OpenSession", "C_Login", "C_CloseSession"}, 3},
    {"KeypadThatCannotFallsToTheKeyboard", PinKind::Pin1, true,
     [](CK_SLOT_ID) { QueueKeypad(SIM_KEYPAD_NOT_SUPPORTED); },
     {Pin(kPin1)},
     {Kind::Done, CKR_OK, kKeyboard},
     {"keypad, 3 tries", "keypad cannot", "keyboard, 3 tries", "told Done"},
     {"C_GetTokenInfo", "C_OpenSession", "C_Login", "C_CloseSession", "C_OpenSession", "C_Login",
      "C_Logout", "C_CloseSession"}, 3},
};
// clang-format on

class PinCheckCaseTest : public PinOperationTest, public ::testing::WithParamInterface<CheckCase>
{
};

TEST_P(PinCheckCaseTest, EndsAsTheCardAndTheHolderSay)
{
    const CheckCase& c = GetParam();
    LoadCard(c.keypadReader);
    if (c.setUp)
        c.setUp(PinSlot(c.pin));
    sim_journal_clear();
    m_holder.typed = c.typed;

    const PinOutcome outcome = Run(kCheck, c.pin);

    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(m_holder.met, c.met);
    EXPECT_EQ(Calls(), c.calls);
    ExpectNothingLeftBehind();
    EXPECT_TRUE(m_holder.typed.empty()) << "a keyboard dialog the holder expected never came";
    EXPECT_EQ(sim_pin_tries_left(PinSlot(c.pin), SIM_USER_PIN), c.triesAfter);
}

INSTANTIATE_TEST_SUITE_P(Checks, PinCheckCaseTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CheckCase>& info) {
                             return std::string(info.param.name);
                         });

// The keypad's login is made on the pinpad worker, with no PIN so that the reader collects
// it; its logout, like the session's opening and closing, on the caller's thread.
TEST_F(PinOperationTest, TheKeypadCheckLogsInOnTheWorkerAndOutOnTheCallersThread)
{
    LoadCard(true);
    QueueDigits(kPin1);
    m_holder.onWorker = true;
    sim_journal_clear();

    EXPECT_EQ(Run(kCheck, PinKind::Pin1), (PinOutcome{Kind::Done, CKR_OK, kKeypad}));

    const std::vector<SimCallRecord> journal = Journal();
    ASSERT_EQ(Calls(),
              (Lines{"C_GetTokenInfo", "C_OpenSession", "C_Login", "C_Logout", "C_CloseSession"}));
    EXPECT_NE(journal[2].thread_id, sim_current_thread_id()) << "the keypad login blocked";
    EXPECT_EQ(journal[2].thread_id, m_holder.keypadThread);
    EXPECT_EQ(journal[2].null_pins, 1) << "the PIN was not left to the keypad";
    for (std::size_t onCaller : {1u, 3u, 4u})
        EXPECT_EQ(journal[onCaller].thread_id, sim_current_thread_id())
            << journal[onCaller].function;
    ExpectNothingLeftBehind();
}

// Unlike a change, a check is logged out and its session closed before the holder hears the
// PIN was right: the card holds no verified PIN while the box waits.
TEST_F(PinOperationTest, ARightPinIsToldOnceTheCheckIsLoggedOutAndClosed)
{
    LoadCard();
    m_holder.typed = {Typed{kPin1, ""}};
    sim_journal_clear();

    EXPECT_EQ(Run(kCheck, PinKind::Pin1), (PinOutcome{Kind::Done, CKR_OK, kKeyboard}));

    EXPECT_EQ(m_holder.sessionsOpenWhenTold, 0u);
    ExpectNothingLeftBehind();
}

} // namespace
} // namespace pin_operation
