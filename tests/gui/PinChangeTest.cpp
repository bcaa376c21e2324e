// Changing PIN1 and PIN2 as the holder meets it: the boxes, the log lines, the calls the
// card's module receives and what the card accepts afterwards, from the keyboard and on a
// pinpad reader. The fixture's tear-down checks every session closed and every keyboard
// login logged out.

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CaseName.h"
#include "HolderCertificates.h"
#include "MainWindowAccess.h"
#include "PinFlowFixture.h"
#include "sim-middleware/personalisation/DemoHolder.h"

namespace pin_flow {
namespace {

using Lines = std::vector<std::string>;

// Adds nothing to the base fixture: it gives these tests a suite name of their own and is the
// shared base of the two parameterised fixtures further down.
class PinChangeTest : public PinFlowTest
{
};

// ---- From the keyboard ------------------------------------------------------------------

TEST_F(PinChangeTest, AKeyboardChangeIsConfirmedAndTheCardTakesTheNewPin)
{
    Connect();
    // TypeAndConfirm fills this through the pointer while the dialog is up, so it has to be
    // declared outside the WithDialogs call and is compared only after that call returns.
    std::string tries;

    // The first argument starts the change; the list holds the boxes in the order the holder meets
    // them, each with the answer to give. A box added to the flow needs an entry at its place in
    // this list.
    WithDialogs([&] { Start(Operation::Change, false); },
                {TypeAndConfirm(Operation::Change, kPin1, "4321", &tries),
                 Expect(ExpectInformation("PIN1 has been changed successfully", [&] {
                     // Runs while the box is on screen. Only the request is logged by then, which
                     // pins the order: box first, success line after.
                     EXPECT_EQ(NewLogMessages(), Lines{"Change of PIN1 requested"});
                 }))});

    EXPECT_EQ(tries, "PIN1 Tries Left = 3");
    EXPECT_EQ(NewLogMessages(),
              (Lines{"Change of PIN1 requested", "PIN1 has been changed successfully"}));
    // The keyboard path proves the current PIN with C_Login before C_SetPIN, then logs out and
    // closes the session before the token is read again. The journal indexes used below rely on
    // this order: entry 1 is C_OpenSession and entry 2 is C_Login.
    EXPECT_EQ(Calls(), (Lines{"C_GetTokenInfo", "C_OpenSession", "C_Login", "C_SetPIN", "C_Logout",
                              "C_CloseSession", "C_GetTokenInfo"}));
    const SimCallRecord open = Journal().at(1);
    EXPECT_EQ(open.slot, Pin1Slot());
    // PKCS #11 demands CKF_SERIAL_SESSION on every C_OpenSession, and C_SetPIN works only in a
    // read/write session, so both flags must be there. The cast gives the two sides of the
    // comparison the same type.
    EXPECT_EQ(open.flags, static_cast<CK_FLAGS>(CKF_RW_SESSION | CKF_SERIAL_SESSION));
    EXPECT_EQ(Journal().at(2).user_type, static_cast<CK_USER_TYPE>(CKU_USER));
    // Both answers are needed: the old PIN being refused shows it was replaced, and the new one
    // being accepted shows by what. The refused login uses up a try, which leaves enough for the
    // second.
    EXPECT_EQ(CardAnswerToLogin(Pin1Slot(), CKU_USER, kPin1),
              static_cast<CK_RV>(CKR_PIN_INCORRECT));
    EXPECT_EQ(CardAnswerToLogin(Pin1Slot(), CKU_USER, "4321"), static_cast<CK_RV>(CKR_OK));
}

// Each PIN is changed in the slot where card reading found its application: on a card that
// lists the signature application first, PIN1 lives in the slot after the card's.
struct SlotCase
{
    const char* name;
    // Decides which token text is written first in the card description, and with it which slot
    // each PIN lands in.
    bool signatureFirst;
    bool isPin2;
    const char* currentPin;
    const char* newPin;
    // With the signature token first, PIN2 is at 0 and PIN1 at 1; with the authentication token
    // first it is the other way round.
    CK_SLOT_ID slotAfterFirst; // the PIN's slot, counted from the reader's first
    const char* changed;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SlotCase. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const SlotCase& c, std::ostream* out)
{
    *out << c.name;
}

// The fixture already derives from the GoogleTest base class, so only the parameter interface is
// mixed in; TestWithParam would bring in that base a second time.
class PinChangeSlotTest : public PinChangeTest, public ::testing::WithParamInterface<SlotCase>
{
};

// A token of the holder's card carrying its own PIN, whichever slot it sits in.
std::string TokenSection(const std::string& label, const std::string& pin,
                         const std::vector<Der>& certificates)
{
    // The minimum length follows the PIN itself: a PIN of six characters gives "pin_min_length =
    // 6".
    std::string text = "[token]\nlabel = " + label + "\npin = " + pin +
                       "\npin_min_length = " + std::to_string(pin.size()) + "\n";
    // One object block for each certificate, in the order given; an empty list leaves a token with
    // a PIN and no objects.
    for (const Der& certificate : certificates)
        text += "[object]\nclass = certificate\nvalue = base64:" +
                personalisation::Base64Text(certificate) + "\n";
    return text;
}

TEST_P(PinChangeSlotTest, ChangesThePinInTheSlotOfItsApplication)
{
    const SlotCase& c = GetParam();
    const HolderCertificates& holder = LatvianHolder();
    const std::string pin1 = TokenSection("Smilškalne (Authentication PIN)", kPin1,
                                          {holder.authentication, holder.ciphering});
    const std::string pin2 = TokenSection("Smilškalne (Signature PIN)", kPin2, {holder.signature});
    // The order of the two sections is the order of the slots. For PIN1 with signatureFirst set,
    // the text is pin2 + pin1, so the slot expected below is the reader's first slot plus 1.
    ConnectTo(
        ReaderStateText(kReaderName, "[card]\n" + (c.signatureFirst ? pin2 + pin1 : pin1 + pin2)));
    const CK_SLOT_ID slot = sim_reader_first_slot(kReader) + c.slotAfterFirst;

    WithDialogs([&] { Start(Operation::Change, c.isPin2); },
                {TypeAndConfirm(Operation::Change, c.currentPin, c.newPin),
                 Expect(ExpectInformation(c.changed))});

    // Comparing with a list of one element also proves that the change opened a single session,
    // not just that the right slot was among them.
    EXPECT_EQ(SessionSlots(), std::vector<CK_SLOT_ID>{slot});
    // Token readings need no session, so the check above does not cover them. A count taken from
    // the other slot would show the holder the tries of the wrong PIN.
    for (const SimCallRecord& call : Journal()) {
        if (std::string(call.function) == "C_GetTokenInfo") {
            EXPECT_EQ(call.slot, slot) << "the tries were read elsewhere";
        }
    }
    EXPECT_EQ(CardAnswerToLogin(slot, CKU_USER, c.newPin), static_cast<CK_RV>(CKR_OK));
}

// Both PINs are crossed with both token orders, giving the offsets 0, 1, 1, 0. Code that always
// took the first slot for PIN1 and the next for PIN2 would pass the first two cases and fail the
// last two.
INSTANTIATE_TEST_SUITE_P(
    Slots, PinChangeSlotTest,
    ::testing::Values(
        SlotCase{"Pin1", false, false, kPin1, "4321", 0, "PIN1 has been changed successfully"},
        SlotCase{"Pin2", false, true, kPin2, "654321", 1, "PIN2 has been changed successfully"},
        SlotCase{"Pin1OnACardListingTheSignatureFirst", true, false, kPin1, "4321", 1,
                 "PIN1 has been changed successfully"},
        SlotCase{"Pin2OnACardListingTheSignatureFirst", true, true, kPin2, "654321", 0,
                 "PIN2 has been changed successfully"}),
    NameOfCase());

TEST_F(PinChangeTest, OnASingleSlotReaderPin2IsTheCardsOwnTokensPin)
{
    // A reader of one slot: the slot after the card's is the next reader's, with a card whose
    // first application is a signature one. The holder's card is one token holding all of
    // the holder's certificates under one PIN.
    const HolderCertificates& holder = LatvianHolder();
    // The only token carries kPin2 under an authentication label, so the PIN2 change can succeed
    // only if it goes to this token despite the label. The second reader is there as the wrong
    // slot to fall into.
    ConnectTo("[reader]\nname = " + std::string(kReaderName) + "\nslots = 1\n[card]\n" +
              TokenSection("Smilškalne (Authentication PIN)", kPin2,
                           {holder.authentication, holder.signature}) +
              "[reader]\nname = Norvik Desk Reader 01 00\n" +
              CardStateText({"Other (Signature PIN)", {holder.signature}},
                            {"Other (Authentication PIN)", {}}));

    WithDialogs([&] { Start(Operation::Change, true); },
                {TypeAndConfirm(Operation::Change, kPin2, "654321"),
                 Expect(ExpectInformation("PIN2 has been changed successfully"))});

    EXPECT_EQ(NewLogMessages(),
              (Lines{"Change of PIN2 requested", "PIN2 has been changed successfully"}));
    // The list is compared without AfterReaderCheck, unlike the PIN2 tests that use the fixture's
    // usual card.
    EXPECT_EQ(Calls(), (Lines{"C_GetTokenInfo", "C_OpenSession", "C_Login", "C_SetPIN", "C_Logout",
                              "C_CloseSession", "C_GetTokenInfo"}));
    EXPECT_EQ(SessionSlots(), std::vector<CK_SLOT_ID>{Pin1Slot()});
    EXPECT_EQ(CardAnswerToLogin(Pin1Slot(), CKU_USER, "654321"), static_cast<CK_RV>(CKR_OK));
}

TEST_F(PinChangeTest, CancellingTheKeyboardDialogOpensNoSession)
{
    Connect();

    WithDialogs([&] { Start(Operation::Change, true); }, {CancelKeyboardDialog(Operation::Change)});

    EXPECT_EQ(NewLogMessages(), (Lines{"Change of PIN2 requested", "Request canceled by user"}));
    // With no C_OpenSession in the list, nothing typed can have reached the card. The token is
    // still read twice, as in a completed change: once at the start and once at the end.
    EXPECT_EQ(Calls(), AfterReaderCheck({"C_GetTokenInfo", "C_GetTokenInfo"}));
}

TEST_F(PinChangeTest, AWrongPinThenYesOffersTheCardsNewCountAndTheRightPinChangesIt)
{
    Connect();
    const std::string question =
        "The current PIN1 your entered is incorrect.\nDo you want to retry?";
    // Each dialog writes to its own string, so the count shown at the first attempt is not
    // overwritten by the second.
    std::string firstTries;
    std::string secondTries;

    WithDialogs([&] { Start(Operation::Change, false); },
                {TypeAndConfirm(Operation::Change, "9999", "4321", &firstTries),
                 ExpectRetryQuestion(question, wxID_YES,
                                     [&] {
                                         // Here the log line comes before the box, the reverse of
                                         // the success case: the refusal is already logged when
                                         // the question is shown, and "Retrying..." follows only
                                         // after Yes.
                                         EXPECT_EQ(NewLogMessages().back(),
                                                   "The current PIN1 entered is incorrect.");
                                     }),
                 TypeAndConfirm(Operation::Change, kPin1, "4321", &secondTries),
                 Expect(ExpectInformation("PIN1 has been changed successfully"))});

    EXPECT_EQ(firstTries, "PIN1 Tries Left = 3");
    EXPECT_EQ(secondTries, "PIN1 Tries Left = 2");
    EXPECT_EQ(NewLogMessages(),
              (Lines{"Change of PIN1 requested", "The current PIN1 entered is incorrect.",
                     "Retrying...", "PIN1 has been changed successfully"}));
    // A refused C_Login leads straight to C_CloseSession, with no C_SetPIN and no C_Logout. The
    // single C_GetTokenInfo between the two sessions supplies the count of 2 for the second
    // dialog, and the retry opens a session of its own.
    EXPECT_EQ(Calls(), (Lines{"C_GetTokenInfo", "C_OpenSession", "C_Login", "C_CloseSession",
                              "C_GetTokenInfo", "C_OpenSession", "C_Login", "C_SetPIN", "C_Logout",
                              "C_CloseSession", "C_GetTokenInfo"}));
    // The wrong PIN took the counter from 3 to 2; the successful login that followed set it back
    // to 3.
    EXPECT_EQ(sim_pin_tries_left(Pin1Slot(), SIM_USER_PIN), 3);
}

TEST_F(PinChangeTest, AWrongPinThenNoStopsWithNothingMoreShown)
{
    Connect();

    // The list ends with the question, so a box shown after No would have no entry to answer it.
    WithDialogs(
        [&] { Start(Operation::Change, true); },
        {TypeAndConfirm(Operation::Change, "999999", "654321"),
         ExpectRetryQuestion("The current PIN2 your entered is incorrect.\nDo you want to retry?",
                             wxID_NO)});

    EXPECT_EQ(NewLogMessages(),
              (Lines{"Change of PIN2 requested", "The current PIN2 entered is incorrect.",
                     "Change PIN stopped"}));
    // The original PIN still opens the token, so the refused attempt changed nothing but the
    // count.
    EXPECT_EQ(CardAnswerToLogin(Pin2Slot(), CKU_USER, kPin2), static_cast<CK_RV>(CKR_OK));
}

TEST_F(PinChangeTest, WrongPinsUntilTheCardBlocksThePin)
{
    Connect();
    const std::string question =
        "The current PIN1 your entered is incorrect.\nDo you want to retry?";
    // Sized up front because the dialogs keep pointers to its elements; growing it later could
    // move them.
    std::vector<std::string> tries(3);

    // The third wrong PIN uses the last try, yet the holder is still asked whether to retry. The
    // block is reported only after that Yes, in place of a fourth PIN dialog.
    WithDialogs([&] { Start(Operation::Change, false); },
                {TypeAndConfirm(Operation::Change, "9999", "4321", &tries[0]),
                 ExpectRetryQuestion(question, wxID_YES),
                 TypeAndConfirm(Operation::Change, "9998", "4321", &tries[1]),
                 ExpectRetryQuestion(question, wxID_YES),
                 TypeAndConfirm(Operation::Change, "9997", "4321", &tries[2]),
                 ExpectRetryQuestion(question, wxID_YES),
                 Expect(ExpectError("PIN1 of the card is blocked"))});

    EXPECT_EQ(tries, (Lines{"PIN1 Tries Left = 3", "PIN1 Tries Left = 2", "PIN1 Tries Left = 1"}));
    EXPECT_EQ(NewLogMessages().back(), "PIN1 of the card is blocked");
    // Even the correct PIN now gets CKR_PIN_LOCKED, not CKR_PIN_INCORRECT, which shows that the
    // card itself is blocked and not just the window's view of it.
    EXPECT_EQ(CardAnswerToLogin(Pin1Slot(), CKU_USER, kPin1), static_cast<CK_RV>(CKR_PIN_LOCKED));
}

TEST_F(PinChangeTest, AWrongLengthThatTheCardCountsIsAWrongPin)
{
    // The extra line makes the simulated card treat a PIN of the wrong length as an incorrect one,
    // so the 13 digits typed below cost a try.
    Connect(false, "wrong_length = pin_incorrect\n");

    WithDialogs(
        [&] { Start(Operation::Change, false); },
        {TypeAndConfirm(Operation::Change, "1234567890123", "4321"),
         ExpectRetryQuestion("The current PIN1 your entered is incorrect.\nDo you want to retry?",
                             wxID_NO)});

    EXPECT_EQ(NewLogMessages().back(), "Change PIN stopped");
    // One try gone, from 3 to 2: the overlong PIN was sent to the card and counted there, not
    // turned down by the dialog.
    EXPECT_EQ(sim_pin_tries_left(Pin1Slot(), SIM_USER_PIN), 2);
}

// ---- On a pinpad reader ------------------------------------------------------------------

// The holder has typed on the reader; the dialog closing alone would not say that the card
// took the new PIN. The box comes before its log line, as from the keyboard, and the log
// speaks English whatever the display language.
struct PinPadDoneCase
{
    const char* name;
    const char* settings;
    bool isPin2;
    const char* currentPin;
    const char* newPin;
    // Text and caption follow the display language, while the logged text stays English, so the
    // two are kept apart even where an English case repeats the same words.
    const char* box;
    const char* caption;
    const char* logged;
};

void PrintTo(const PinPadDoneCase& c, std::ostream* out)
{
    *out << c.name;
}

class PinPadChangeDoneTest : public PinChangeTest,
                             public ::testing::WithParamInterface<PinPadDoneCase>
{
};

TEST_P(PinPadChangeDoneTest, IsConfirmedInABoxAndTheLogOnceTheReaderIsDone)
{
    const PinPadDoneCase& c = GetParam();
    // Written before Connect, so the language is already chosen when the change starts.
    WriteSettingsFile(c.settings);
    Connect(true);
    QueueKeypad(Operation::Change, c.currentPin, c.newPin);
    // Held before the change starts, so that the queued entry is not answered before the pinpad
    // dialog has been seen.
    HoldKeypad();
    const std::string pin = c.isPin2 ? "PIN2" : "PIN1";
    Lines logAtTheBox;
    // The placeholder makes a box that never appears fail the check below; an empty list here
    // would look the same as "no session open".
    Lines openAtTheBox{"not shown"};

    WithDialogs([&] { Start(Operation::Change, c.isPin2); },
                {OnReaderKeypad(Operation::Change),
                 Expect(ExpectMessageBox(c.box, c.caption, wxICON_INFORMATION, wxID_OK, [&] {
                     logAtTheBox = NewLogMessages();
                     openAtTheBox = SessionsOpen();
                 }))});

    EXPECT_EQ(logAtTheBox, Lines{"Change of " + pin + " requested"}) << "logged before the box";
    EXPECT_EQ(openAtTheBox, Lines{}) << "the keypad's session was still open at the box";
    EXPECT_EQ(NewLogMessages(), (Lines{"Change of " + pin + " requested", c.logged}));
    // No C_Login or C_Logout on this path: the reader collects the current and the new PIN within
    // C_SetPIN itself.
    const Lines calls = {"C_GetTokenInfo", "C_OpenSession", "C_SetPIN", "C_CloseSession",
                         "C_GetTokenInfo"};
    // ASSERT rather than EXPECT, because the next check picks a journal entry by position and
    // means nothing if the calls differ.
    ASSERT_EQ(Calls(), c.isPin2 ? AfterReaderCheck(calls) : calls);
    // The entry is C_SetPIN: index 2 for PIN1, and index 4 for PIN2, where the reader check puts
    // two more calls in front. Null PINs are how PKCS #11 tells a reader with its own keypad to
    // ask for them.
    EXPECT_EQ(Journal().at(c.isPin2 ? 4 : 2).null_pins, 1)
        << "the PINs were not left to the keypad";
    EXPECT_EQ(CardAnswerToLogin(PinSlot(c.isPin2), CKU_USER, c.newPin), static_cast<CK_RV>(CKR_OK));
}

const char kEnglish[] = "[Languages]\nSelected=60\n";
const char kLatvian[] = "[Languages]\nSelected=127\n";

INSTANTIATE_TEST_SUITE_P(
    PinPad, PinPadChangeDoneTest,
    ::testing::Values(PinPadDoneCase{"Pin1", kEnglish, false, kPin1, "4321",
                                     "PIN1 has been changed successfully", "Information",
                                     "PIN1 has been changed successfully"},
                      PinPadDoneCase{"Pin2", kEnglish, true, kPin2, "654321",
                                     "PIN2 has been changed successfully", "Information",
                                     "PIN2 has been changed successfully"},
                      PinPadDoneCase{"Pin1InLatvian", kLatvian, false, kPin1, "4321",
                                     "PIN1 ir veiksmīgi nomainīts", "Informācija",
                                     "PIN1 has been changed successfully"},
                      PinPadDoneCase{"Pin2InLatvian", kLatvian, true, kPin2, "654321",
                                     "PIN2 ir veiksmīgi nomainīts", "Informācija",
                                     "PIN2 has been changed successfully"}),
    NameOfCase());

TEST_F(PinChangeTest, AWrongPinOnTheKeypadThenYesOpensANewPinPadDialogWithTheNewCount)
{
    Connect(true);
    // The queued entries are used in order, one for each C_SetPIN: the wrong PIN first, then the
    // right one for the retry.
    QueueKeypad(Operation::Change, "9999", "4321");
    QueueKeypad(Operation::Change, kPin1, "4321");
    HoldKeypad();
    std::string firstTries;
    std::string secondTries;
    Lines openAtTheQuestion{"not asked"};

    WithDialogs([&] { Start(Operation::Change, false); },
                {OnReaderKeypad(Operation::Change, &firstTries),
                 ExpectRetryQuestion(
                     "The current PIN1 your entered is incorrect.\nDo you want to retry?", wxID_YES,
                     [&] {
                         openAtTheQuestion = SessionsOpen();
                         // The keypad is held again while the question is still open, before Yes
                         // starts the second attempt, so the second pinpad dialog stays up long
                         // enough for its count to be read.
                         sim_hold_keypad(kReader);
                     }),
                 OnReaderKeypad(Operation::Change, &secondTries),
                 Expect(ExpectInformation("PIN1 has been changed successfully"))});

    EXPECT_EQ(openAtTheQuestion, Lines{}) << "the keypad's session was still open at the question";
    EXPECT_EQ(firstTries, "PIN1 Tries Left = 3");
    EXPECT_EQ(secondTries, "PIN1 Tries Left = 2");
    EXPECT_EQ(NewLogMessages(),
              (Lines{"Change of PIN1 requested", "The current PIN1 entered is incorrect.",
                     "Retrying...", "PIN1 has been changed successfully"}));
    // Each attempt has its own session, closed before the token is read for the new count. As on
    // the keyboard, one reading between the attempts is enough.
    EXPECT_EQ(Calls(), (Lines{"C_GetTokenInfo", "C_OpenSession", "C_SetPIN", "C_CloseSession",
                              "C_GetTokenInfo", "C_OpenSession", "C_SetPIN", "C_CloseSession",
                              "C_GetTokenInfo"}));
}

TEST_F(PinChangeTest, AReaderThatCannotChangeThePinLeadsStraightToTheKeyboard)
{
    Connect(true);
    ASSERT_EQ(sim_queue_keypad(kReader, SIM_KEYPAD_NOT_SUPPORTED, nullptr, nullptr), 0);
    // Starts the counter at 2 and, with a null PIN, leaves the PIN as it was: kPin1 is still
    // accepted below. The unusual count shows that the keyboard dialog displays the card's value
    // and not a full 3.
    ASSERT_EQ(sim_set_pin(Pin1Slot(), SIM_USER_PIN, nullptr, 2), 0);
    std::string tries;
    Lines logAtTheKeyboard;

    // The keypad is not held here, since the reader refuses at once and the pinpad dialog closes
    // without the holder doing anything.
    WithDialogs([&] { Start(Operation::Change, false); },
                {PinPadEndingAtOnce(Operation::Change),
                 TypeAndConfirm(Operation::Change, kPin1, "4321", &tries,
                                [&] { logAtTheKeyboard = NewLogMessages(); }),
                 Expect(ExpectInformation("PIN1 has been changed successfully"))});

    EXPECT_EQ(tries, "PIN1 Tries Left = 2");
    EXPECT_EQ(logAtTheKeyboard, Lines{"Change of PIN1 requested"}) << "the fallback was logged";
    EXPECT_EQ(NewLogMessages(),
              (Lines{"Change of PIN1 requested", "PIN1 has been changed successfully"}));
    // No C_GetTokenInfo stands between the two sessions: the refused C_SetPIN cost no try, so the
    // keyboard dialog shows the count read at the start. The fallback then runs the full keyboard
    // sequence, with C_Login and C_Logout.
    EXPECT_EQ(Calls(), (Lines{"C_GetTokenInfo", "C_OpenSession", "C_SetPIN", "C_CloseSession",
                              "C_OpenSession", "C_Login", "C_SetPIN", "C_Logout", "C_CloseSession",
                              "C_GetTokenInfo"}));
}

} // namespace
} // namespace pin_flow
