// The PIN operation without a window: change and unblock, on the keyboard and on the reader's
// keypad, against the simulated card. Each case gives the card's state and the holder's
// answers, and looks at the outcome, at what the holder was asked, at the calls the module
// received, and at the card afterwards; every case leaves no session, login or secret behind.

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
constexpr PinOperationKind kChange = PinOperationKind::Change;
constexpr PinOperationKind kUnblock = PinOperationKind::Unblock;
constexpr PinEntryWay kKeyboard = PinEntryWay::Keyboard;
constexpr PinEntryWay kKeypad = PinEntryWay::Keypad;

// The flags of a token whose PINs have all their tries, as the simulated card reports them.
constexpr CK_FLAGS kQuietFlags = CKF_TOKEN_INITIALIZED | CKF_USER_PIN_INITIALIZED |
                                 CKF_LOGIN_REQUIRED | CKF_PROTECTED_AUTHENTICATION_PATH;

void QueueDigits(const char* first, const char* second = nullptr)
{
    ASSERT_EQ(sim_queue_keypad(0, SIM_KEYPAD_DIGITS, first, second), 0) << sim_last_error();
}

void QueueKeypad(SimKeypadAction action)
{
    ASSERT_EQ(sim_queue_keypad(0, action, nullptr, nullptr), 0) << sim_last_error();
}

void Force(const char* function, CK_RV rv, unsigned long nth = 1)
{
    ASSERT_EQ(sim_force_result(function, nth, rv), 0) << sim_last_error();
}

// The card afterwards: a login with this secret gets this answer.
struct CardAfter
{
    CK_USER_TYPE user;
    const char* secret;
    CK_RV answer;
};

struct OperationCase
{
    const char* name;
    PinOperationKind operation;
    PinKind pin;
    bool keypadReader;
    const char* cardOptions;
    // Sets the card up once loaded: the keypad's script, tries, forced answers.
    std::function<void(CK_SLOT_ID pinSlot)> setUp;
    std::deque<std::optional<Typed>> typed;
    std::deque<bool> retryAnswers;
    PinOutcome outcome;
    Lines met;
    Lines calls;
    std::optional<CardAfter> after;
    KeypadUse keypadUse = KeypadUse::AsReported;
};

void PrintTo(const OperationCase& c, std::ostream* out)
{
    *out << c.name;
}

const Lines kKeyboardChange = {"C_GetTokenInfo", "C_OpenSession", "C_Login",
                               "C_SetPIN",       "C_Logout",      "C_CloseSession"};
const Lines kKeyboardUnblock = {"C_GetTokenInfo", "C_OpenSession", "C_Login",
                                "C_InitPIN",      "C_Logout",      "C_CloseSession"};

Lines AfterReaderCheck(Lines calls)
{
    calls.insert(calls.begin(), {"C_GetSlotInfo", "C_GetSlotInfo"});
    return calls;
}

// clang-format off
const OperationCase kCases[] = {
    {"ChangePin1OnTheKeyboard", kChange, PinKind::Pin1, false, "", {},
     {Typed{kPin1, "4321"}}, {},
     {Kind::Done, CKR_OK, kKeyboard},
     {"keyboard, 3 tries", "told Done"},
     kKeyboardChange,
     CardAfter{CKU_USER, "4321", CKR_OK}},
    // PIN2's slot is first made sure to be on the card's reader.
    {"ChangePin2OnTheKeyboard", kChange, PinKind::Pin2, false, "", {},
     {Typed{kPin2, "654321"}}, {},
     {Kind::Done, CKR_OK, kKeyboard},
     {"keyboard, 3 tries", "told Done"},
     AfterReaderCheck(kKeyboardChange),
     CardAfter{CKU_USER, "654321", CKR_OK}},
    {"ChangePin1OnTheKeypad", kChange, PinKind::Pin1, true, "",
     [](CK_SLOT_ID) { QueueDigits(kPin1, "4321"); },
     {}, {},
     {Kind::Done, CKR_OK, kKeypad},
     {"keypad, 3 tries", "told Done"},
     {"C_GetTokenInfo", "C_OpenSession", "C_SetPIN", "C_CloseSession"},
     CardAfter{CKU_USER, "4321", CKR_OK}},
    {"UnblockPin1OnTheKeyboard", kUnblock, PinKind::Pin1, false, "",
     [](CK_SLOT_ID slot) { sim_set_pin(slot, SIM_USER_PIN, nullptr, 0); },
     {Typed{kPuk, "4321"}}, {},
     {Kind::Done, CKR_OK, kKeyboard},
     {"keyboard, 3 tries", "told Done"},
     kKeyboardUnblock,
     CardAfter{CKU_USER, "4321", CKR_OK}},
    {"UnblockPin2OnTheKeypad", kUnblock, PinKind::Pin2, true, "",
     [](CK_SLOT_ID) {
         QueueDigits(kPuk);
         QueueDigits("654321");
     },
     {}, {},
     {Kind::Done, CKR_OK, kKeypad},
     {"keypad, 3 tries", "told Done"},
     AfterReaderCheck({"C_GetTokenInfo", "C_OpenSession", "C_Login", "C_InitPIN",
                       "C_CloseSession"}),
     CardAfter{CKU_USER, "654321", CKR_OK}},
    // The second dialog offers the tries the wrong PIN left.
    {"ChangeWithAWrongPinThenTheRightOne", kChange, PinKind::Pin1, false, "", {},
     {Typed{"9999", "4321"}, Typed{kPin1, "4321"}}, {true},
     {Kind::Done, CKR_OK, kKeyboard},
     {"keyboard, 3 tries", "retry question", "keyboard, 2 tries", "told Done"},
     {"C_GetTokenInfo", "C_OpenSession", "C_Login", "C_CloseSession", "C_GetTokenInfo",
      "C_OpenSession", "C_Login", "C_SetPIN", "C_Logout", "C_CloseSession"},
     CardAfter{CKU_USER, "4321", CKR_OK}},
    {"ChangeGivenUpAfterAWrongPin", kChange, PinKind::Pin1, false, "", {},
     {Typed{"9999", "4321"}}, {false},
     {Kind::WrongSecret, CKR_PIN_INCORRECT, kKeyboard},
     {"keyboard, 3 tries", "retry question", "told WrongSecret"},
     {"C_GetTokenInfo", "C_OpenSession", "C_Login", "C_CloseSession"},
     CardAfter{CKU_USER, kPin1, CKR_OK}},
    {"UnblockOnTheKeypadWithAWrongPukThenTheRightOne", kUnblock, PinKind::Pin1, true, "",
     [](CK_SLOT_ID) {
         QueueDigits("87654321");
         QueueDigits(kPuk);
         QueueDigits("4321");
     },
     {}, {true},
     {Kind::Done, CKR_OK, kKeypad},
     {"keypad, 3 tries", "retry question", "keypad, 2 tries", "told Done"},
     {"C_GetTokenInfo", "C_OpenSession", "C_Login", "C_CloseSession", "C_GetTokenInfo",
      "C_OpenSession", "C_Login", "C_InitPIN", "C_CloseSession"},
     CardAfter{CKU_USER, "4321", CKR_OK}},
    // A module that sends the PUK to the card only with the new PIN: the question comes
    // after C_InitPIN, and the login that took any PUK is logged out.
    {"UnblockWithAPukJudgedOnlyWithTheNewPin", kUnblock, PinKind::Pin1, false,
     "puk_checked_at = init_pin\n", {},
     {Typed{"87654321", "4321"}}, {false},
     {Kind::WrongSecret, CKR_PIN_INCORRECT, kKeyboard},
     {"keyboard, 3 tries", "retry question", "told WrongSecret"},
     kKeyboardUnblock,
     CardAfter{CKU_USER, kPin1, CKR_OK}},
    {"ChangeOfABlockedPin", kChange, PinKind::Pin1, false, "",
     [](CK_SLOT_ID slot) { sim_set_pin(slot, SIM_USER_PIN, nullptr, 0); },
     {}, {},
     {Kind::Blocked, CKR_OK, kKeyboard},
     {"told Blocked"},
     {"C_GetTokenInfo"},
     CardAfter{CKU_USER, kPin1, CKR_PIN_LOCKED}},
    {"UnblockWithABlockedPuk", kUnblock, PinKind::Pin1, true, "",
     [](CK_SLOT_ID slot) { sim_set_pin(slot, SIM_PUK, nullptr, 0); },
     {}, {},
     {Kind::Blocked, CKR_OK, kKeyboard},
     {"told Blocked"},
     {"C_GetTokenInfo"},
     CardAfter{CKU_SO, kPuk, CKR_PIN_LOCKED}},
    // The flags say nothing of the PIN's state; the card refuses it at the login.
    {"ChangeOfAPinTheCardFindsLocked", kChange, PinKind::Pin1, false, "",
     [](CK_SLOT_ID slot) {
         sim_set_pin(slot, SIM_USER_PIN, nullptr, 0);
         sim_force_token_flags(slot, kQuietFlags & ~CKF_PROTECTED_AUTHENTICATION_PATH);
     },
     {Typed{kPin1, "4321"}}, {},
     {Kind::Locked, CKR_PIN_LOCKED, kKeyboard},
     {"keyboard, 3 tries", "told Locked"},
     {"C_GetTokenInfo", "C_OpenSession", "C_Login", "C_CloseSession"},
     std::nullopt},
    {"UnblockWithAPukTheKeypadFindsLocked", kUnblock, PinKind::Pin1, true, "",
     [](CK_SLOT_ID slot) {
         sim_set_pin(slot, SIM_PUK, nullptr, 0);
         sim_force_token_flags(slot, kQuietFlags);
         QueueDigits(kPuk);
     },
     {}, {},
     {Kind::Locked, CKR_PIN_LOCKED, kKeypad},
     {"keypad, 3 tries", "told Locked"},
     {"C_GetTokenInfo", "C_OpenSession", "C_Login", "C_CloseSession"},
     std::nullopt},
    {"ChangeCancelledAtTheKeyboard", kChange, PinKind::Pin1, false, "", {},
     {std::nullopt}, {},
     {Kind::Cancelled, CKR_OK, kKeyboard},
     {"keyboard, 3 tries", "told Cancelled"},
     {"C_GetTokenInfo"},
     CardAfter{CKU_USER, kPin1, CKR_OK}},
    {"UnblockCancelledOnTheKeypad", kUnblock, PinKind::Pin1, true, "",
     [](CK_SLOT_ID) { QueueKeypad(SIM_KEYPAD_CANCEL); },
     {}, {},
     {Kind::Cancelled, CKR_FUNCTION_CANCELED, kKeypad},
     {"keypad, 3 tries", "told Cancelled"},
     {"C_GetTokenInfo", "C_OpenSession", "C_Login", "C_CloseSession"},
     CardAfter{CKU_SO, kPuk, CKR_OK}},
    // The keyboard dialog follows with the same tries, the token not asked again.
    {"UnblockOnAKeypadThatCannotFallsToTheKeyboard", kUnblock, PinKind::Pin1, true, "",
     [](CK_SLOT_ID) { QueueKeypad(SIM_KEYPAD_NOT_SUPPORTED); },
     {Typed{kPuk, "4321"}}, {},
     {Kind::Done, CKR_OK, kKeyboard},
     {"keypad, 3 tries", "keypad cannot", "keyboard, 3 tries", "told Done"},
     {"C_GetTokenInfo", "C_OpenSession", "C_Login", "C_CloseSession", "C_OpenSession",
      "C_Login", "C_InitPIN", "C_Logout", "C_CloseSession"},
     CardAfter{CKU_USER, "4321", CKR_OK}},
    {"ChangeOnTheKeyboardWhereTheHolderChoseIt", kChange, PinKind::Pin1, true, "", {},
     {Typed{kPin1, "4321"}}, {},
     {Kind::Done, CKR_OK, kKeyboard},
     {"keyboard, 3 tries", "told Done"},
     kKeyboardChange,
     CardAfter{CKU_USER, "4321", CKR_OK},
     KeypadUse::Never},
    // A token that cannot tell its state gets the keyboard with the usual tries, even on a
    // keypad reader.
    {"ChangeWithATokenThatCannotTellItsState", kChange, PinKind::Pin1, true, "",
     [](CK_SLOT_ID) { Force("C_GetTokenInfo", CKR_DEVICE_ERROR); },
     {Typed{kPin1, "4321"}}, {},
     {Kind::Done, CKR_OK, kKeyboard},
     {"keyboard, 3 tries", "told Done"},
     kKeyboardChange,
     CardAfter{CKU_USER, "4321", CKR_OK}},
    {"ChangeWithoutASession", kChange, PinKind::Pin1, false, "",
     [](CK_SLOT_ID) { Force("C_OpenSession", CKR_TOKEN_NOT_PRESENT); },
     {Typed{kPin1, "4321"}}, {},
     {Kind::SessionFailed, CKR_TOKEN_NOT_PRESENT, kKeyboard},
     {"keyboard, 3 tries", "told SessionFailed"},
     {"C_GetTokenInfo", "C_OpenSession"},
     CardAfter{CKU_USER, kPin1, CKR_OK}},
    {"UnblockWithoutASessionForTheKeypad", kUnblock, PinKind::Pin1, true, "",
     [](CK_SLOT_ID) { Force("C_OpenSession", CKR_TOKEN_NOT_PRESENT); },
     {}, {},
     {Kind::SessionFailed, CKR_TOKEN_NOT_PRESENT, kKeypad},
     {"told SessionFailed"},
     {"C_GetTokenInfo", "C_OpenSession"},
     CardAfter{CKU_SO, kPuk, CKR_OK}},
    {"ChangeWhoseLoginFails", kChange, PinKind::Pin1, false, "",
     [](CK_SLOT_ID) { Force("C_Login", CKR_DEVICE_ERROR); },
     {Typed{kPin1, "4321"}}, {},
     {Kind::LoginFailed, CKR_DEVICE_ERROR, kKeyboard},
     {"keyboard, 3 tries", "told LoginFailed"},
     {"C_GetTokenInfo", "C_OpenSession", "C_Login", "C_CloseSession"},
     CardAfter{CKU_USER, kPin1, CKR_OK}},
    // A new PIN longer than the card takes: refused by the call, after the login.
    {"ChangeToANewPinTheCardRefuses", kChange, PinKind::Pin1, false, "", {},
     {Typed{kPin1, "1234567890123"}}, {},
     {Kind::CallFailed, CKR_PIN_LEN_RANGE, kKeyboard},
     {"keyboard, 3 tries", "told CallFailed"},
     kKeyboardChange,
     CardAfter{CKU_USER, kPin1, CKR_OK}},
    {"UnblockWhoseNewPinFails", kUnblock, PinKind::Pin1, false, "",
     [](CK_SLOT_ID) { Force("C_InitPIN", CKR_DEVICE_ERROR); },
     {Typed{kPuk, "4321"}}, {},
     {Kind::AnswerLost, CKR_DEVICE_ERROR, kKeyboard},
     {"keyboard, 3 tries", "told AnswerLost"},
     kKeyboardUnblock,
     CardAfter{CKU_USER, kPin1, CKR_OK}},
    // On the keypad the login is part of the one call: its failure is the unblock's, and
    // an answer that says nothing of the card leaves open whether the card took the PIN.
    {"UnblockOnTheKeypadWhoseLoginFails", kUnblock, PinKind::Pin1, true, "",
     [](CK_SLOT_ID) { Force("C_Login", CKR_DEVICE_ERROR); },
     {}, {},
     {Kind::AnswerLost, CKR_DEVICE_ERROR, kKeypad},
     {"keypad, 3 tries", "told AnswerLost"},
     {"C_GetTokenInfo", "C_OpenSession", "C_Login", "C_CloseSession"},
     CardAfter{CKU_SO, kPuk, CKR_OK}},
};
// clang-format on

class PinOperationCaseTest : public PinOperationTest,
                             public ::testing::WithParamInterface<OperationCase>
{
};

TEST_P(PinOperationCaseTest, EndsAsTheCardAndTheHolderSay)
{
    const OperationCase& c = GetParam();
    LoadCard(c.keypadReader, c.cardOptions);
    if (c.setUp)
        c.setUp(PinSlot(c.pin));
    sim_journal_clear();
    m_holder.typed = c.typed;
    m_holder.retryAnswers = c.retryAnswers;

    const PinOutcome outcome = Run(c.operation, c.pin, c.keypadUse);

    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(m_holder.met, c.met);
    EXPECT_EQ(Calls(), c.calls);
    ExpectNothingLeftBehind();
    EXPECT_TRUE(m_holder.typed.empty()) << "a keyboard dialog the holder expected never came";
    EXPECT_TRUE(m_holder.retryAnswers.empty()) << "a question the holder expected never came";
    if (c.after) {
        EXPECT_EQ(AnswerToLogin(PinSlot(c.pin), c.after->user, c.after->secret), c.after->answer);
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, PinOperationCaseTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<OperationCase>& info) {
                             return std::string(info.param.name);
                         });

// The outcome is told while the login and the session of the keyboard entry still stand
// (the holder sees the box before the logout), but only after the keypad's session has gone.
TEST_F(PinOperationTest, TheKeyboardsOutcomeIsToldBeforeItsSessionClosesTheKeypadsAfter)
{
    LoadCard(false);
    m_holder.typed = {Typed{kPin1, "4321"}};
    Run(kChange, PinKind::Pin1);
    EXPECT_EQ(m_holder.sessionsOpenWhenTold, 1u);

    LoadCard(true);
    QueueDigits("4321", kPin1);
    Run(kChange, PinKind::Pin1);
    EXPECT_EQ(m_holder.sessionsOpenWhenTold, 0u);
}

// Another reader's card must never receive the holder's secrets: a PIN slot on another
// reader stops the operation before anything is asked.
TEST_F(PinOperationTest, APinSlotOnAnotherReaderIsRefusedBeforeAnyDialog)
{
    LoadTwoReaders();
    const CK_SLOT_ID otherPin2 = sim_reader_first_slot(1) + 1;
    m_holder.typed = {Typed{kPin2, "654321"}};

    const PinOutcome outcome =
        RunOn({kChange, PinKind::Pin2, CardSlot(), otherPin2, KeypadUse::AsReported});

    EXPECT_EQ(outcome, (PinOutcome{Kind::SlotNotOnCardReader, CKR_SLOT_ID_INVALID, kKeyboard}));
    EXPECT_EQ(m_holder.met, Lines{"told SlotNotOnCardReader"});
    EXPECT_EQ(Calls(), (Lines{"C_GetSlotInfo", "C_GetSlotInfo"}));
    EXPECT_EQ(AnswerToLogin(otherPin2, CKU_USER, kPin2), static_cast<CK_RV>(CKR_OK));
}

TEST_F(PinOperationTest, APinSlotThatCannotBeDescribedIsRefusedWithTheModulesAnswer)
{
    LoadCard(false);
    Force("C_GetSlotInfo", CKR_DEVICE_REMOVED, 2);

    const PinOutcome outcome = Run(kUnblock, PinKind::Pin2);

    EXPECT_EQ(outcome, (PinOutcome{Kind::SlotNotOnCardReader, CKR_DEVICE_REMOVED, kKeyboard}));
    EXPECT_EQ(m_holder.met, Lines{"told SlotNotOnCardReader"});
}

// The pinpad worker makes the keypad call on a thread of its own and hands its answer back.
TEST_F(PinOperationTest, TheKeypadCallIsMadeOnTheWorkerAndItsAnswerComesBack)
{
    LoadCard(true);
    QueueDigits("9999", "4321");
    m_holder.onWorker = true;

    const PinOutcome outcome = Run(kChange, PinKind::Pin1);

    EXPECT_EQ(outcome, (PinOutcome{Kind::WrongSecret, CKR_PIN_INCORRECT, kKeypad}));
    const std::vector<SimCallRecord> journal = Journal();
    ASSERT_EQ(Calls(), (Lines{"C_GetTokenInfo", "C_OpenSession", "C_SetPIN", "C_CloseSession"}));
    EXPECT_NE(journal[2].thread_id, sim_current_thread_id())
        << "the keypad call blocked the caller";
    EXPECT_EQ(m_holder.keypadThread, journal[2].thread_id);
    EXPECT_EQ(journal[2].null_pins, 1) << "the PINs were not left to the keypad";
    EXPECT_EQ(journal[1].thread_id, sim_current_thread_id());
    ExpectNothingLeftBehind();
}

} // namespace
} // namespace pin_operation
