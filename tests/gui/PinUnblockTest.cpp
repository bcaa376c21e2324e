// Unblocking PIN1 and PIN2 with the PUK as the holder meets it: the boxes, the two log lines
// the unblock may write, the calls the card's module receives and what the card accepts
// afterwards, from the keyboard and on a pinpad reader.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PinFlowFixture.h"

namespace pin_flow {
namespace {

using Lines = std::vector<std::string>;

// These tests run the unblock operation against a simulated card and check what the holder, the
// log, the module and the card each see. WithDialogs takes the action that starts the flow and the
// dialogs expected from it, in order; a step may also type, read the tries line or run a callback
// while its box is up. Afterwards each test compares some of the log lines, the recorded PKCS#11
// calls, the simulator's try counters and a fresh login. The derived fixture moves the card's PUK
// check from C_Login to C_InitPIN, so the same wrong PUK surfaces one call later.
class PinUnblockTest : public PinFlowTest
{
};

TEST_F(PinUnblockTest, ABlockedPinIsUnblockedFromTheKeyboardWithItsCounterFull)
{
    Connect();
    // A null value with a count of 0 leaves PIN1 as it was but with no tries left, so the 3 tries
    // found at the end can only come from the unblock.
    ASSERT_EQ(sim_set_pin(Pin1Slot(), SIM_USER_PIN, nullptr, 0), 0);
    std::string tries;

    WithDialogs([&] { Start(Operation::Unblock, false); },
                {TypeAndConfirm(Operation::Unblock, kPuk, "4321", &tries),
                 Expect(ExpectInformation("PIN1 has been unblocked successfully"))});

    EXPECT_EQ(tries, "PUK Tries Left = 3");
    EXPECT_EQ(NewLogMessages(), Lines{});
    // The first C_GetTokenInfo comes before the dialog and supplies its PUK count; the last one
    // follows the closed session and refreshes the page's tries line.
    EXPECT_EQ(Calls(), (Lines{"C_GetTokenInfo", "C_OpenSession", "C_Login", "C_InitPIN", "C_Logout",
                              "C_CloseSession", "C_GetTokenInfo"}));
    // Journal indexes follow the call list above: entry 0 is C_GetTokenInfo, 1 is C_OpenSession
    // and 2 is C_Login. PKCS#11 lets C_InitPIN run only in a read/write session with the security
    // officer logged in, hence the flags and the CKU_SO below.
    EXPECT_EQ(Journal().at(1).flags, static_cast<CK_FLAGS>(CKF_RW_SESSION | CKF_SERIAL_SESSION));
    EXPECT_EQ(Journal().at(2).user_type, static_cast<CK_USER_TYPE>(CKU_SO));
    EXPECT_EQ(sim_pin_tries_left(Pin1Slot(), SIM_USER_PIN), 3);
    EXPECT_EQ(CardAnswerToLogin(Pin1Slot(), CKU_USER, "4321"), static_cast<CK_RV>(CKR_OK));
}

TEST_F(PinUnblockTest, APinThatIsNotBlockedCanBeUnblockedToo)
{
    Connect();

    // The second argument of Start picks PIN2 here. No counter is lowered beforehand, so the
    // unblock meets a PIN that still has its tries.
    WithDialogs([&] { Start(Operation::Unblock, true); },
                {TypeAndConfirm(Operation::Unblock, kPuk, "654321"),
                 Expect(ExpectInformation("PIN2 has been unblocked successfully"))});

    // Each PIN has its own slot, so a session on PIN1's slot here would mean that the wrong PIN
    // was being reset.
    EXPECT_EQ(SessionSlots(), std::vector<CK_SLOT_ID>{Pin2Slot()});
    EXPECT_EQ(Calls(), AfterReaderCheck({"C_GetTokenInfo", "C_OpenSession", "C_Login", "C_InitPIN",
                                         "C_Logout", "C_CloseSession", "C_GetTokenInfo"}));
    EXPECT_EQ(CardAnswerToLogin(Pin2Slot(), CKU_USER, "654321"), static_cast<CK_RV>(CKR_OK));
    EXPECT_EQ(CardAnswerToLogin(Pin1Slot(), CKU_USER, kPin1), static_cast<CK_RV>(CKR_OK))
        << "PIN1 was touched";
}

TEST_F(PinUnblockTest, CancellingTheKeyboardDialogLeavesTheLogUntouched)
{
    Connect();

    WithDialogs([&] { Start(Operation::Unblock, false); },
                {CancelKeyboardDialog(Operation::Unblock)});

    EXPECT_EQ(NewLogMessages(), Lines{});
    // Both calls only read token information: one for the dialog's tries line, one for the page's.
    // The session is opened after the holder confirms, so cancelling leaves nothing to close.
    EXPECT_EQ(Calls(), (Lines{"C_GetTokenInfo", "C_GetTokenInfo"}));
}

TEST_F(PinUnblockTest, AWrongPukThenNoClosesTheSessionWithoutAnotherBox)
{
    Connect();

    WithDialogs([&] { Start(Operation::Unblock, false); },
                {TypeAndConfirm(Operation::Unblock, "87654321", "4321"),
                 ExpectRetryQuestion("The PUK your entered is incorrect.\nDo you want to retry?",
                                     wxID_NO)});

    EXPECT_EQ(NewLogMessages(), Lines{});
    // C_Logout is missing because the refused C_Login left nobody logged in; just the session has
    // to be closed.
    EXPECT_EQ(Calls(), (Lines{"C_GetTokenInfo", "C_OpenSession", "C_Login", "C_CloseSession",
                              "C_GetTokenInfo"}));
    EXPECT_EQ(sim_pin_tries_left(Pin1Slot(), SIM_PUK), 2);
}

TEST_F(PinUnblockTest, AWrongPukThenYesOffersThePuksNewCount)
{
    Connect();
    std::string firstTries;
    std::string secondTries;

    WithDialogs(
        [&] { Start(Operation::Unblock, false); },
        {TypeAndConfirm(Operation::Unblock, "87654321", "4321", &firstTries),
         ExpectRetryQuestion("The PUK your entered is incorrect.\nDo you want to retry?", wxID_YES),
         TypeAndConfirm(Operation::Unblock, kPuk, "4321", &secondTries),
         Expect(ExpectInformation("PIN1 has been unblocked successfully"))});

    EXPECT_EQ(firstTries, "PUK Tries Left = 3");
    // The count is read again for the second dialog, so it shows 2 after the one wrong PUK instead
    // of repeating the 3 of the first.
    EXPECT_EQ(secondTries, "PUK Tries Left = 2");
    // The right PUK restores its own counter as well, from 2 back to 3.
    EXPECT_EQ(sim_pin_tries_left(Pin1Slot(), SIM_PUK), 3);
}

// ---- A PUK the card checks only with the new PIN ------------------------------------------
// Some middleware logs the security officer in whatever PUK is typed and has the card check
// it at C_InitPIN; such a module sets no PUK state flags either.

class LatePukCheckTest : public PinUnblockTest
{
protected:
    // The card is connected here because the module option has to be given with the connection;
    // tests of this fixture therefore don't call Connect themselves.
    void SetUp() override
    {
        PinUnblockTest::SetUp();
        Connect(false, "puk_checked_at = init_pin\n");
        // No CKF_SO_PIN_* flag, whatever the PUK's counter says.
        ASSERT_EQ(sim_force_token_flag_bits(Pin1Slot(), 0,
                                            CKF_SO_PIN_COUNT_LOW | CKF_SO_PIN_FINAL_TRY |
                                                CKF_SO_PIN_LOCKED),
                  0)
            << sim_last_error();
    }
};

// C_Login succeeds with whatever PUK is typed, so C_Logout is due even when C_InitPIN refuses. The
// same six calls thus fit a success, a wrong PUK and a locked one.
const Lines kLoggedOutAfterInitPin = {"C_GetTokenInfo", "C_OpenSession", "C_Login",
                                      "C_InitPIN",      "C_Logout",      "C_CloseSession"};

// The calls of an operation, then the one that reads the PIN's state for the page's line.
Lines ThenTriesRead(Lines calls)
{
    // The list is taken by value, so appending here leaves the shared constant unchanged for the
    // other tests.
    calls.push_back("C_GetTokenInfo");
    return calls;
}

TEST_F(LatePukCheckTest, AWrongPukIsAskedAboutAndNoLeavesThePinAsItWas)
{
    // PIN1 starts blocked so that the count of 0 checked at the end proves the refused C_InitPIN
    // changed nothing.
    ASSERT_EQ(sim_set_pin(Pin1Slot(), SIM_USER_PIN, nullptr, 0), 0);
    Lines callsWhileAsked;

    WithDialogs([&] { Start(Operation::Unblock, false); },
                {TypeAndConfirm(Operation::Unblock, "87654321", "4321"),
                 ExpectRetryQuestion("The PUK your entered is incorrect.\nDo you want to retry?",
                                     wxID_NO, [&] { callsWhileAsked = Calls(); })});

    EXPECT_EQ(NewLogMessages(), Lines{});
    // The callback copies the calls while the question is still up. At that moment the list ends
    // with the refused C_InitPIN; C_Logout and C_CloseSession follow only once the holder has
    // answered.
    EXPECT_EQ(callsWhileAsked, (Lines{"C_GetTokenInfo", "C_OpenSession", "C_Login", "C_InitPIN"}))
        << "the session ended before the question";
    EXPECT_EQ(Calls(), ThenTriesRead(kLoggedOutAfterInitPin));
    EXPECT_EQ(sim_pin_tries_left(Pin1Slot(), SIM_PUK), 2);
    EXPECT_EQ(sim_pin_tries_left(Pin1Slot(), SIM_USER_PIN), 0) << "the PIN was unblocked";
}

TEST_F(LatePukCheckTest, AWrongPukThenYesThenTheRightOneUnblocks)
{
    ASSERT_EQ(sim_set_pin(Pin1Slot(), SIM_USER_PIN, nullptr, 0), 0);

    WithDialogs(
        [&] { Start(Operation::Unblock, false); },
        {TypeAndConfirm(Operation::Unblock, "87654321", "4321"),
         ExpectRetryQuestion("The PUK your entered is incorrect.\nDo you want to retry?", wxID_YES),
         TypeAndConfirm(Operation::Unblock, kPuk, "4321"),
         Expect(ExpectInformation("PIN1 has been unblocked successfully"))});

    // Yes starts the whole operation over rather than repeating C_InitPIN in the same session: six
    // calls, six more, then the page's reading, 13 in all. The seventh is the C_GetTokenInfo that
    // gives the second dialog its count.
    Lines twice = kLoggedOutAfterInitPin;
    twice.insert(twice.end(), kLoggedOutAfterInitPin.begin(), kLoggedOutAfterInitPin.end());
    EXPECT_EQ(Calls(), ThenTriesRead(twice))
        << "the tries were not read again before the second dialog";
    EXPECT_EQ(sim_pin_tries_left(Pin1Slot(), SIM_PUK), 3);
    EXPECT_EQ(sim_pin_tries_left(Pin1Slot(), SIM_USER_PIN), 3);
    EXPECT_EQ(CardAnswerToLogin(Pin1Slot(), CKU_USER, "4321"), static_cast<CK_RV>(CKR_OK));
}

TEST_F(LatePukCheckTest, ALockedPukIsToldAsLocked)
{
    // Just the PUK is out of tries; PIN1 keeps working. With the PUK flags forced off, the token
    // doesn't reveal the lock, so the dialog still opens and the lock is learned from C_InitPIN.
    // It leads to an error box and no retry question, as no PUK could succeed.
    ASSERT_EQ(sim_set_pin(Pin1Slot(), SIM_PUK, nullptr, 0), 0);

    WithDialogs([&] { Start(Operation::Unblock, false); },
                {TypeAndConfirm(Operation::Unblock, kPuk, "4321"),
                 Expect(ExpectError("The PUK of the card is locked."))});

    EXPECT_EQ(NewLogMessages(), Lines{});
    EXPECT_EQ(Calls(), ThenTriesRead(kLoggedOutAfterInitPin));
    EXPECT_EQ(CardAnswerToLogin(Pin1Slot(), CKU_USER, kPin1), static_cast<CK_RV>(CKR_OK))
        << "the PIN was changed";
}

// ---- On a pinpad reader ------------------------------------------------------------------

TEST_F(PinUnblockTest, APinPadUnblockIsConfirmed)
{
    Connect(true);
    QueueKeypad(Operation::Unblock, kPuk, "4321");
    // The hold is placed before the operation starts, so that the dialog is still up when its
    // tries line is read. The test whose reader refuses the keypad takes no hold and expects a
    // dialog that ends at once.
    HoldKeypad();
    std::string tries;

    WithDialogs([&] { Start(Operation::Unblock, false); },
                {OnReaderKeypad(Operation::Unblock, &tries),
                 Expect(ExpectInformation("PIN1 has been unblocked successfully"))});

    EXPECT_EQ(tries, "PUK Tries Left = 3");
    EXPECT_EQ(NewLogMessages(), Lines{});
    // Unlike the keyboard flow, a pinpad unblock goes from C_InitPIN straight to C_CloseSession
    // without a C_Logout.
    EXPECT_EQ(Calls(), (Lines{"C_GetTokenInfo", "C_OpenSession", "C_Login", "C_InitPIN",
                              "C_CloseSession", "C_GetTokenInfo"}));
    EXPECT_EQ(CardAnswerToLogin(Pin1Slot(), CKU_USER, "4321"), static_cast<CK_RV>(CKR_OK));
}

TEST_F(PinUnblockTest, AWrongPukOnTheKeypadThenNoEndsWithoutAnotherBoxOrDialog)
{
    Connect(true);
    ASSERT_EQ(sim_queue_keypad(kReader, SIM_KEYPAD_DIGITS, "87654321", nullptr), 0);
    HoldKeypad();

    // The placeholder makes the later comparison meaningful: an empty list can only come from the
    // callback, so a question that was never asked fails the test.
    Lines openAtTheQuestion{"not asked"};

    WithDialogs([&] { Start(Operation::Unblock, true); },
                {OnReaderKeypad(Operation::Unblock),
                 ExpectRetryQuestion("The PUK your entered is incorrect.\nDo you want to retry?",
                                     wxID_NO, [&] { openAtTheQuestion = SessionsOpen(); })});

    // The keypad flow closes its session before it asks, whereas the keyboard flow with the late
    // PUK check keeps its session open during the question.
    EXPECT_EQ(openAtTheQuestion, Lines{}) << "the keypad's session was still open at the question";
    EXPECT_EQ(NewLogMessages(), Lines{});
    // The PUK is refused at C_Login, so C_InitPIN is never reached and no new PIN is asked for on
    // the keypad.
    EXPECT_EQ(Calls(), AfterReaderCheck({"C_GetTokenInfo", "C_OpenSession", "C_Login",
                                         "C_CloseSession", "C_GetTokenInfo"}));
}

TEST_F(PinUnblockTest, AWrongPukOnTheKeypadThenYesOpensANewPinPadDialogWithTheNewCount)
{
    Connect(true);
    // The refused PUK ends the first unblock before a new PIN is asked for.
    ASSERT_EQ(sim_queue_keypad(kReader, SIM_KEYPAD_DIGITS, "87654321", nullptr), 0);
    HoldKeypad();
    std::string firstTries;
    std::string secondTries;

    WithDialogs(
        [&] { Start(Operation::Unblock, false); },
        {OnReaderKeypad(Operation::Unblock, &firstTries),
         ExpectRetryQuestion("The PUK your entered is incorrect.\nDo you want to retry?", wxID_YES,
                             [] {
                                 // This runs while the question is up, before Yes opens the second
                                 // dialog. The hold comes first so that the entries wait for that
                                 // dialog, and the PUK is queued ahead of the new PIN because the
                                 // reader asks for them in that order.
                                 sim_hold_keypad(kReader);
                                 sim_queue_keypad(kReader, SIM_KEYPAD_DIGITS, kPuk, nullptr);
                                 sim_queue_keypad(kReader, SIM_KEYPAD_DIGITS, "4321", nullptr);
                             }),
         OnReaderKeypad(Operation::Unblock, &secondTries),
         Expect(ExpectInformation("PIN1 has been unblocked successfully"))});

    EXPECT_EQ(firstTries, "PUK Tries Left = 3");
    EXPECT_EQ(secondTries, "PUK Tries Left = 2");
}

TEST_F(PinUnblockTest, AReaderThatCannotUnblockWarnsThenOffersTheKeyboardWithTheSameTries)
{
    Connect(true);
    ASSERT_EQ(sim_queue_keypad(kReader, SIM_KEYPAD_NOT_SUPPORTED, nullptr, nullptr), 0);
    // The null value keeps the PUK and only lowers its count. Starting from 2 instead of the full
    // 3 shows that the keyboard dialog reports the card's real count, and that the reader's
    // refusal cost no try.
    ASSERT_EQ(sim_set_pin(Pin1Slot(), SIM_PUK, nullptr, 2), 0);
    std::string tries;
    Lines openAtTheWarning{"not warned"};

    // Four boxes follow from one start: the pinpad dialog ends by itself, the warning explains
    // why, the keyboard dialog takes over the same operation, and its success is confirmed.
    WithDialogs([&] { Start(Operation::Unblock, false); },
                {PinPadEndingAtOnce(Operation::Unblock),
                 Expect(ExpectWarning("Your PinPAD doesn't support PIN modification",
                                      [&] { openAtTheWarning = SessionsOpen(); })),
                 TypeAndConfirm(Operation::Unblock, kPuk, "4321", &tries),
                 Expect(ExpectInformation("PIN1 has been unblocked successfully"))});

    EXPECT_EQ(tries, "PUK Tries Left = 2");
    EXPECT_EQ(openAtTheWarning, Lines{}) << "the keypad's session was still open at the warning";
    // Neither the warning nor the keyboard's outcome is among the unblock's log lines.
    EXPECT_EQ(NewLogMessages(), Lines{});
}

} // namespace
} // namespace pin_flow
