// What the window says at each turn of a PIN operation, straight from the holder side the
// window gives the operation: every outcome of a change and of an unblock, from the keyboard
// and from the keypad, and the turns on the way (the request, the retry question and its two
// answers, a keypad that cannot), each with its one box or none, and its log lines in order.
// The flows that reach these turns on a card are the other Pin* tests'; this table holds the
// words themselves, written out.

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CaseName.h"
#include "PinFlowFixture.h"
#include "gui/MyKelvaneFrame.h"
#include "gui/WindowPinHolder.h"

namespace pin_flow {
namespace {

using Lines = std::vector<std::string>;
using Kind = PinOutcomeKind;
// Short names for the values that nearly every table row repeats. The two operations differ in
// which secret the words name: a Blocked outcome for Pin2 under kChange expects "PIN2 of the card
// is blocked", while one for Pin1 under kUnblock expects "PUK of the card is blocked".
constexpr PinOperationKind kChange = PinOperationKind::Change;
constexpr PinOperationKind kUnblock = PinOperationKind::Unblock;
// The entry way can change the log while the box stays the same. An unblock of Pin1 that ends in
// SessionFailed with CKR_TOKEN_NOT_PRESENT expects the same error box both ways, but no log line
// with kKeyboard and one with kKeypad. The keypad alone does not bring a line, though: UnblockDone
// uses kKeypad and expects an empty log.
constexpr PinEntryWay kKeyboard = PinEntryWay::Keyboard;
constexpr PinEntryWay kKeypad = PinEntryWay::Keypad;

// Names a box as plain data, so a table row needs no wxWidgets object. GoogleTest builds the rows
// while it registers the tests, before any SetUp has started Kelvane; Boxes turns the value into
// an expectation only inside the running test.
enum class BoxKind
{
    // Stands for an empty list of expected dialogs, not for a kind of dialog. Boxes handles it
    // before BoxOf is called.
    None,
    Error,
    Warning,
    Information
};

// One row of the outcome tables. The rows are brace-initialised by position, so a member that is
// moved or inserted here shifts the values of every row in both tables.
struct OutcomeTextCase
{
    // Printed by PrintTo. The names keep to letters and digits and differ within a table, as
    // GoogleTest demands of the test names that a generator such as NameOfCase supplies. Like the
    // box text it is a bare pointer, which is sound because the rows pass string literals, and
    // these live as long as the program.
    const char* name;
    PinOperationKind operation;
    // Matters in an unblock too, although the holder then types the PUK: the done box names the
    // PIN, as in "PIN2 has been unblocked successfully", while the blocked and locked boxes name
    // the PUK.
    PinKind pin;
    // Given as the kind, the module's value and the entry way, with the tries left as a fourth
    // value where a row needs them. The module's value can decide the words: under kChange,
    // LoginFailed with CKR_DEVICE_ERROR adds the advice to put the card back, while LoginFailed
    // with CKR_USER_TYPE_INVALID expects the error line alone.
    PinOutcome outcome;
    BoxKind box;
    // The whole text of the box, with "\n" between its parts. It is not looked at when the box is
    // None, since Boxes returns before it uses the text.
    const char* boxText;
    // One element for each log line, in order; an empty list means that the outcome must log
    // nothing. ChangeWhoseAnswerWasLost shows the difference from the box: the box joins the error
    // and the advice into one text, while the log expects them as two elements.
    Lines log;
};

// GoogleTest finds this overload through the namespace of its argument, so it has to stay in the
// same namespace as OutcomeTextCase. Without it a failing case would be shown as a dump of the
// struct's bytes instead of its name.
void PrintTo(const OutcomeTextCase& c, std::ostream* out)
{
    *out << c.name;
}

// Turns a row's box into the expectation that WithDialogs takes. Expect gives the three
// differently typed expectations one common type, so that a single function can return any of
// them.
Expectation BoxOf(BoxKind kind, const char* text)
{
    // There is no default label, so a compiler that checks switches over enums can point out a new
    // BoxKind that has no case here.
    switch (kind) {
    case BoxKind::Error:
        // The conversion names UTF-8 outright because building a wxString straight from a char
        // pointer would read the bytes in the current locale's encoding.
        return Expect(ExpectError(wxString::FromUTF8(text)));
    case BoxKind::Warning:
        return Expect(ExpectWarning(wxString::FromUTF8(text)));
    case BoxKind::Information:
        return Expect(ExpectInformation(wxString::FromUTF8(text)));
    case BoxKind::None:
        break;
    }
    // Reached only for a kind without a box. Boxes never passes None, but the function still needs
    // a value to return here, since running off its end would be undefined behaviour.
    return nullptr;
}

// Gives the full list of dialogs for one outcome: empty for None, otherwise exactly one entry. No
// outcome in the tables expects two boxes.
std::vector<Expectation> Boxes(BoxKind kind, const char* text)
{
    // Returning here keeps the null expectation that BoxOf gives for None out of the list.
    if (kind == BoxKind::None)
        return {};
    return {BoxOf(kind, text)};
}

// Both the Outcomes and the CheckOutcomes tables are run on this fixture, so a change to its
// set-up or to its one test body affects changes, unblocks and checks alike.
class PinOutcomeTextsTest : public PinFlowTest,
                            public ::testing::WithParamInterface<OutcomeTextCase>
{
protected:
    void SetUp() override
    {
        // GoogleTest calls only the most derived SetUp, so the base fixture's has to be called by
        // hand, and before anything that relies on it.
        PinFlowTest::SetUp();
        // A failed assertion leaves SetUp at once, and GoogleTest then skips the test body, so the
        // body does not go on to use Window() after a failed start.
        ASSERT_TRUE(StartKelvane());
        // Marked after the start, so that what Kelvane logs while starting is not counted among
        // the lines of the outcome under test.
        MarkLog();
    }
};

TEST_P(PinOutcomeTextsTest, TheOutcomeIsToldInItsBoxAndItsLogLine)
{
    const OutcomeTextCase& c = GetParam();
    // The operation and the PIN are fixed when the holder is built. Tell gets only the outcome, so
    // the same outcome can be worded differently by different holders.
    WindowPinHolder holder(Window(), c.operation, c.pin);

    // The expected boxes are handed over together with the call that should open them, because a
    // modal box would otherwise wait inside Tell for an answer.
    WithDialogs([&] { holder.Tell(c.outcome); }, Boxes(c.box, c.boxText));

    // Compares the complete lists, so an extra line, a missing one or a changed order fails as
    // surely as a wrong word. It runs after Tell has returned, when the outcome's lines have been
    // written.
    EXPECT_EQ(NewLogMessages(), c.log);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Outcomes, PinOutcomeTextsTest, ::testing::Values(
    OutcomeTextCase{"ChangeDoneOnTheKeyboard", kChange, PinKind::Pin1,
        {Kind::Done, CKR_OK, kKeyboard}, BoxKind::Information,
        "PIN1 has been changed successfully", {"PIN1 has been changed successfully"}},
    OutcomeTextCase{"ChangeDoneOnTheKeypad", kChange, PinKind::Pin2,
        {Kind::Done, CKR_OK, kKeypad}, BoxKind::Information,
        "PIN2 has been changed successfully", {"PIN2 has been changed successfully"}},
    OutcomeTextCase{"ChangeCancelledOnTheKeyboard", kChange, PinKind::Pin1,
        {Kind::Cancelled, CKR_OK, kKeyboard}, BoxKind::None, "", {"Request canceled by user"}},
    OutcomeTextCase{"ChangeCancelledOnTheKeypad", kChange, PinKind::Pin1,
        {Kind::Cancelled, CKR_FUNCTION_CANCELED, kKeypad}, BoxKind::None, "",
        {"Request canceled by user"}},
    OutcomeTextCase{"ChangeBlocked", kChange, PinKind::Pin2,
        {Kind::Blocked, CKR_OK, kKeyboard}, BoxKind::Error, "PIN2 of the card is blocked",
        {"PIN2 of the card is blocked"}},
    // The retry question said it all.
    OutcomeTextCase{"ChangeGivenUpAfterAWrongPin", kChange, PinKind::Pin1,
        {Kind::WrongSecret, CKR_PIN_INCORRECT, kKeyboard}, BoxKind::None, "", {}},
    OutcomeTextCase{"ChangeLocked", kChange, PinKind::Pin1,
        {Kind::Locked, CKR_PIN_LOCKED, kKeypad}, BoxKind::Error, "The PIN1 of the card is locked.",
        {"The PIN1 of the card is locked."}},
    OutcomeTextCase{"ChangeOnAnotherReader", kChange, PinKind::Pin2,
        {Kind::SlotNotOnCardReader, CKR_SLOT_ID_INVALID, kKeyboard}, BoxKind::Error,
        "Error \"CKR_SLOT_ID_INVALID\" occured while opening a session on the smart card",
        {"Error \"CKR_SLOT_ID_INVALID\" occured while opening a session on the smart card"}},
    OutcomeTextCase{"ChangeWithoutASession", kChange, PinKind::Pin1,
        {Kind::SessionFailed, CKR_TOKEN_NOT_PRESENT, kKeypad}, BoxKind::Error,
        "Error \"CKR_TOKEN_NOT_PRESENT\" occured while opening a session on the smart card"
        "\nThe card could not be reached; it may have been taken out. PIN1 was left as it was. "
        "Put the card in the reader, press \"Connect to a card reader\" and try again.",
        {"Error \"CKR_TOKEN_NOT_PRESENT\" occured while opening a session on the smart card"}},
    // An answer a module gives when the card went: the box says what to do, the log keeps
    // the module's answer alone.
    OutcomeTextCase{"ChangeWhoseLoginFails", kChange, PinKind::Pin1,
        {Kind::LoginFailed, CKR_DEVICE_ERROR, kKeyboard}, BoxKind::Error,
        "Error \"CKR_DEVICE_ERROR\" while authenticating to the card"
        "\nThe card could not be reached; it may have been taken out. PIN1 was left as it was. "
        "Put the card in the reader, press \"Connect to a card reader\" and try again.",
        {"Error \"CKR_DEVICE_ERROR\" while authenticating to the card"}},
    // A login the card refused for a reason of its own is told as before.
    OutcomeTextCase{"ChangeWhoseLoginIsRefused", kChange, PinKind::Pin1,
        {Kind::LoginFailed, CKR_USER_TYPE_INVALID, kKeyboard}, BoxKind::Error,
        "Error \"CKR_USER_TYPE_INVALID\" while authenticating to the card",
        {"Error \"CKR_USER_TYPE_INVALID\" while authenticating to the card"}},
    // The box says why the new PIN was refused; the log keeps the module's answer alone.
    OutcomeTextCase{"ChangeWithNewPinsThatDiffer", kChange, PinKind::Pin1,
        {Kind::CallFailed, CKR_PIN_INVALID, kKeypad}, BoxKind::Error,
        "Error \"CKR_PIN_INVALID\" while changing PIN1 of the card"
        "\nThe new PIN1 was typed differently the second time, or the card did not accept it. "
        "Please try again.",
        {"Error \"CKR_PIN_INVALID\" while changing PIN1 of the card"}},
    OutcomeTextCase{"ChangeFailing", kChange, PinKind::Pin2,
        {Kind::CallFailed, CKR_TOKEN_WRITE_PROTECTED, kKeyboard}, BoxKind::Error,
        "Error \"CKR_TOKEN_WRITE_PROTECTED\" while changing PIN2 of the card",
        {"Error \"CKR_TOKEN_WRITE_PROTECTED\" while changing PIN2 of the card"}},
    // The card may hold either PIN: the box and the log say so under the module's answer.
    OutcomeTextCase{"ChangeWhoseAnswerWasLost", kChange, PinKind::Pin2,
        {Kind::AnswerLost, CKR_DEVICE_REMOVED, kKeypad}, BoxKind::Error,
        "Error \"CKR_DEVICE_REMOVED\" while changing PIN2 of the card"
        "\nThe card's answer never arrived, so PIN2 may or may not have been changed. Next "
        "time, try the new PIN2 first, and the old one only if the card refuses it: the card "
        "counts every wrong try and blocks PIN2 when none are left.",
        {"Error \"CKR_DEVICE_REMOVED\" while changing PIN2 of the card",
         "The card's answer never arrived, so PIN2 may or may not have been changed. Next "
         "time, try the new PIN2 first, and the old one only if the card refuses it: the card "
         "counts every wrong try and blocks PIN2 when none are left."}},

    // An unblock logs only what happened on the keypad.
    OutcomeTextCase{"UnblockDone", kUnblock, PinKind::Pin2,
        {Kind::Done, CKR_OK, kKeypad}, BoxKind::Information,
        "PIN2 has been unblocked successfully", {}},
    OutcomeTextCase{"UnblockCancelledOnTheKeyboard", kUnblock, PinKind::Pin1,
        {Kind::Cancelled, CKR_OK, kKeyboard}, BoxKind::None, "", {}},
    OutcomeTextCase{"UnblockCancelledOnTheKeypad", kUnblock, PinKind::Pin1,
        {Kind::Cancelled, CKR_FUNCTION_CANCELED, kKeypad}, BoxKind::None, "",
        {"Request canceled by user"}},
    OutcomeTextCase{"UnblockWithABlockedPuk", kUnblock, PinKind::Pin1,
        {Kind::Blocked, CKR_OK, kKeyboard}, BoxKind::Error, "PUK of the card is blocked", {}},
    OutcomeTextCase{"UnblockGivenUpAfterAWrongPuk", kUnblock, PinKind::Pin1,
        {Kind::WrongSecret, CKR_PIN_INCORRECT, kKeypad}, BoxKind::None, "", {}},
    OutcomeTextCase{"UnblockLocked", kUnblock, PinKind::Pin1,
        {Kind::Locked, CKR_PIN_LOCKED, kKeyboard}, BoxKind::Error,
        "The PUK of the card is locked.", {}},
    OutcomeTextCase{"UnblockOnAnotherReader", kUnblock, PinKind::Pin2,
        {Kind::SlotNotOnCardReader, CKR_SLOT_ID_INVALID, kKeyboard}, BoxKind::Error,
        "Error \"CKR_SLOT_ID_INVALID\" occured while opening a session on the smart card", {}},
    OutcomeTextCase{"UnblockWithoutASessionOnTheKeyboard", kUnblock, PinKind::Pin1,
        {Kind::SessionFailed, CKR_TOKEN_NOT_PRESENT, kKeyboard}, BoxKind::Error,
        "Error \"CKR_TOKEN_NOT_PRESENT\" occured while opening a session on the smart card"
        "\nThe card could not be reached; it may have been taken out. PIN1 was left as it was. "
        "Put the card in the reader, press \"Connect to a card reader\" and try again.", {}},
    OutcomeTextCase{"UnblockWithoutASessionForTheKeypad", kUnblock, PinKind::Pin1,
        {Kind::SessionFailed, CKR_TOKEN_NOT_PRESENT, kKeypad}, BoxKind::Error,
        "Error \"CKR_TOKEN_NOT_PRESENT\" occured while opening a session on the smart card"
        "\nThe card could not be reached; it may have been taken out. PIN1 was left as it was. "
        "Put the card in the reader, press \"Connect to a card reader\" and try again.",
        {"Error \"CKR_TOKEN_NOT_PRESENT\" occured while opening a session on the smart card"}},
    OutcomeTextCase{"UnblockWhosePukLoginFails", kUnblock, PinKind::Pin1,
        {Kind::LoginFailed, CKR_DEVICE_ERROR, kKeyboard}, BoxKind::Error,
        "Error \"CKR_DEVICE_ERROR\" while verifying the PUK of the card"
        "\nThe card could not be reached; it may have been taken out. PIN1 was left as it was. "
        "Put the card in the reader, press \"Connect to a card reader\" and try again.", {}},
    // The one unblock outcome told to the log from the keyboard too: what the card may hold.
    OutcomeTextCase{"UnblockWhoseAnswerWasLost", kUnblock, PinKind::Pin1,
        {Kind::AnswerLost, CKR_GENERAL_ERROR, kKeyboard}, BoxKind::Error,
        "Error \"CKR_GENERAL_ERROR\" while unblocking PIN1 of the card"
        "\nThe card's answer never arrived, so PIN1 may or may not have been unblocked. Next "
        "time, try the new PIN1 first; if the card says PIN1 is blocked, unblock it again with "
        "the PUK. The card counts every wrong try of the PIN and of the PUK.",
        {"The card's answer never arrived, so PIN1 may or may not have been unblocked. Next "
         "time, try the new PIN1 first; if the card says PIN1 is blocked, unblock it again with "
         "the PUK. The card counts every wrong try of the PIN and of the PUK."}},
    OutcomeTextCase{"UnblockToANewPinOfTheWrongLength", kUnblock, PinKind::Pin2,
        {Kind::CallFailed, CKR_PIN_LEN_RANGE, kKeyboard}, BoxKind::Error,
        "Error \"CKR_PIN_LEN_RANGE\" while unblocking PIN2 of the card"
        "\nThe new PIN2 is too short or too long for the card. Please try again.", {}}),
    NameOfCase());
// clang-format on

// A check tells the log every end, the box every end but a cancel; a wrong PIN's box and log
// line carry the tries the card has left, when its token told them.
constexpr PinOperationKind kCheck = PinOperationKind::Check;
// clang-format off
INSTANTIATE_TEST_SUITE_P(CheckOutcomes, PinOutcomeTextsTest, ::testing::Values(
    OutcomeTextCase{"CheckOfARightPin1", kCheck, PinKind::Pin1,
        {Kind::Done, CKR_OK, kKeyboard}, BoxKind::Information, "PIN1 is correct",
        {"PIN1 is correct"}},
    OutcomeTextCase{"CheckOfARightPin2OnTheKeypad", kCheck, PinKind::Pin2,
        {Kind::Done, CKR_OK, kKeypad}, BoxKind::Information, "PIN2 is correct",
        {"PIN2 is correct"}},
    OutcomeTextCase{"CheckOfAWrongPinWithTwoTriesLeft", kCheck, PinKind::Pin1,
        {Kind::WrongSecret, CKR_PIN_INCORRECT, kKeyboard, 2}, BoxKind::Error,
        "The PIN1 you entered is not correct.\nPIN1: 2 tries left",
        {"The PIN1 entered is not correct; 2 tries left"}},
    OutcomeTextCase{"CheckOfAWrongPinWithTheLastTryLeft", kCheck, PinKind::Pin2,
        {Kind::WrongSecret, CKR_PIN_INCORRECT, kKeypad, 1}, BoxKind::Error,
        "The PIN2 you entered is not correct.\nPIN2: last try",
        {"The PIN2 entered is not correct; last try left"}},
    // The token could not tell the count afterwards: none is made up.
    OutcomeTextCase{"CheckOfAWrongPinWhoseTriesAreUnknown", kCheck, PinKind::Pin1,
        {Kind::WrongSecret, CKR_PIN_INCORRECT, kKeyboard, std::nullopt}, BoxKind::Error,
        "The PIN1 you entered is not correct.", {"The PIN1 entered is not correct"}},
    OutcomeTextCase{"CheckOfAWrongPinAtItsLastTry", kCheck, PinKind::Pin1,
        {Kind::Locked, CKR_PIN_INCORRECT, kKeyboard}, BoxKind::Error,
        "The card did not accept the PIN, and PIN1 is now blocked: unblock it with the PUK.",
        {"The PIN1 of the card is locked."}},
    OutcomeTextCase{"CheckOfABlockedPin", kCheck, PinKind::Pin2,
        {Kind::Blocked, CKR_OK, kKeyboard}, BoxKind::Error,
        "PIN2 is blocked: unblock it with the PUK", {"PIN2 of the card is blocked"}},
    OutcomeTextCase{"CheckCancelledOnTheKeyboard", kCheck, PinKind::Pin1,
        {Kind::Cancelled, CKR_OK, kKeyboard}, BoxKind::None, "", {"Request canceled by user"}},
    OutcomeTextCase{"CheckCancelledOnTheKeypad", kCheck, PinKind::Pin2,
        {Kind::Cancelled, CKR_FUNCTION_CANCELED, kKeypad}, BoxKind::None, "",
        {"Request canceled by user"}},
    OutcomeTextCase{"CheckOnAnotherReader", kCheck, PinKind::Pin2,
        {Kind::SlotNotOnCardReader, CKR_SLOT_ID_INVALID, kKeyboard}, BoxKind::Error,
        "Error \"CKR_SLOT_ID_INVALID\" occured while opening a session on the smart card",
        {"Error \"CKR_SLOT_ID_INVALID\" occured while opening a session on the smart card"}},
    OutcomeTextCase{"CheckWithoutASession", kCheck, PinKind::Pin1,
        {Kind::SessionFailed, CKR_DEVICE_REMOVED, kKeypad}, BoxKind::Error,
        "Error \"CKR_DEVICE_REMOVED\" occured while opening a session on the smart card"
        "\nThe card could not be reached; it may have been taken out. PIN1 was left as it was. "
        "Put the card in the reader, press \"Connect to a card reader\" and try again.",
        {"Error \"CKR_DEVICE_REMOVED\" occured while opening a session on the smart card"}},
    OutcomeTextCase{"CheckWhoseLoginFailsWithTheCardGone", kCheck, PinKind::Pin1,
        {Kind::LoginFailed, CKR_TOKEN_NOT_PRESENT, kKeyboard}, BoxKind::Error,
        "Error \"CKR_TOKEN_NOT_PRESENT\" while checking PIN1 of the card"
        "\nThe card could not be reached; it may have been taken out. PIN1 was left as it was. "
        "Put the card in the reader, press \"Connect to a card reader\" and try again.",
        {"Error \"CKR_TOKEN_NOT_PRESENT\" while checking PIN1 of the card"}},
    OutcomeTextCase{"CheckWhoseLoginIsRefused", kCheck, PinKind::Pin2,
        {Kind::LoginFailed, CKR_PIN_LEN_RANGE, kKeypad}, BoxKind::Error,
        "Error \"CKR_PIN_LEN_RANGE\" while checking PIN2 of the card",
        {"Error \"CKR_PIN_LEN_RANGE\" while checking PIN2 of the card"}}),
    NameOfCase());
// clang-format on

// The turns on the way: each asks or tells the holder in its own words.
struct TurnCase
{
    const char* name;
    PinOperationKind operation;
    // Does not show in every text: UnblockRetried uses Pin1 and UnblockStopped uses Pin2, yet both
    // expect the question to speak of the PUK.
    PinKind pin;
    // What the window's holder is asked to do; true where it returns the holder's answer.
    std::function<bool(WindowPinHolder&)> turn;
    // A function rather than a ready list, so the expectations are made when the test body calls
    // it, after SetUp, and not while GoogleTest is still building the table.
    std::function<std::vector<Expectation>()> dialogs;
    // A retry question during a change expects two lines whichever way it is answered, and the
    // second tells the answers apart: "Retrying..." for yes, "Change PIN stopped" for no. During
    // an unblock both answers expect none.
    Lines log;
    // What the turn must return. Only the Retry rows carry a real answer; Requested and
    // KeypadCannot return a fixed false, so their rows must say false.
    bool answer;
};

// The second overload is needed because GoogleTest picks the printer by the parameter's type, and
// TurnCase is a type of its own.
void PrintTo(const TurnCase& c, std::ostream* out)
{
    *out << c.name;
}

// A separate fixture, since WithParamInterface ties a fixture to one parameter type. Its SetUp
// takes the same steps in the same order as the outcome fixture's.
class PinTurnTextsTest : public PinFlowTest, public ::testing::WithParamInterface<TurnCase>
{
protected:
    void SetUp() override
    {
        PinFlowTest::SetUp();
        ASSERT_TRUE(StartKelvane());
        MarkLog();
    }
};

TEST_P(PinTurnTextsTest, TheTurnIsToldInItsWords)
{
    const TurnCase& c = GetParam();
    WindowPinHolder holder(Window(), c.operation, c.pin);
    // Starts as false, so the true that the two Retried rows expect can only have come from the
    // turn itself.
    bool answer = false;

    // The lambda stores the answer by reference, which lets the check below read it once the turn
    // and its dialogs are over.
    WithDialogs([&] { answer = c.turn(holder); }, c.dialogs());

    EXPECT_EQ(NewLogMessages(), c.log);
    EXPECT_EQ(answer, c.answer);
}

// Wraps a call that has no answer so that it fits the table's bool signature; the same goes for
// KeypadCannot.
bool Requested(WindowPinHolder& holder)
{
    holder.TellRequested();
    return false;
}
bool Retry(WindowPinHolder& holder)
{
    // Passes the holder's own result through. The rows trace it from the button: wxID_YES must
    // come back as true and wxID_NO as false.
    return holder.AskRetryAfterWrongSecret();
}
// The same call is silent or not depending on the operation: the change and check rows pair it
// with NoDialog, and only the unblock row expects a warning box.
bool KeypadCannot(WindowPinHolder& holder)
{
    holder.SayKeypadCannot();
    return false;
}

// Here the answer is the button's identifier, wxID_YES or wxID_NO, and not the bool that the row
// expects back from the turn.
std::function<std::vector<Expectation>()> Question(const char* text, int answer)
{
    // The capture copies the pointer, not the characters, and the lambda runs long after Question
    // has returned. The text must therefore be a string literal or live as long; the characters of
    // a temporary string would be gone by then.
    return [=] { return std::vector<Expectation>{ExpectRetryQuestion(text, answer)}; };
}
// Passed to the rows by name, as a function. Leaving the member empty instead would not mean "no
// dialog": calling an empty std::function throws std::bad_function_call.
std::vector<Expectation> NoDialog()
{
    return {};
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Turns, PinTurnTextsTest, ::testing::Values(
    TurnCase{"ChangeRequested", kChange, PinKind::Pin2, Requested, NoDialog,
        {"Change of PIN2 requested"}, false},
    TurnCase{"UnblockRequested", kUnblock, PinKind::Pin2, Requested, NoDialog, {}, false},
    // What the card said is logged before the holder is asked, the answer after.
    TurnCase{"ChangeRetried", kChange, PinKind::Pin1, Retry,
        Question("The current PIN1 your entered is incorrect.\nDo you want to retry?", wxID_YES),
        {"The current PIN1 entered is incorrect.", "Retrying..."}, true},
    TurnCase{"ChangeStopped", kChange, PinKind::Pin2, Retry,
        Question("The current PIN2 your entered is incorrect.\nDo you want to retry?", wxID_NO),
        {"The current PIN2 entered is incorrect.", "Change PIN stopped"}, false},
    TurnCase{"UnblockRetried", kUnblock, PinKind::Pin1, Retry,
        Question("The PUK your entered is incorrect.\nDo you want to retry?", wxID_YES), {}, true},
    TurnCase{"UnblockStopped", kUnblock, PinKind::Pin2, Retry,
        Question("The PUK your entered is incorrect.\nDo you want to retry?", wxID_NO), {}, false},
    // The keyboard dialog follows a change's keypad without a word.
    TurnCase{"ChangeOnAKeypadThatCannot", kChange, PinKind::Pin1, KeypadCannot, NoDialog, {},
        false},
    TurnCase{"UnblockOnAKeypadThatCannot", kUnblock, PinKind::Pin1, KeypadCannot,
        [] { return std::vector<Expectation>{
                 Expect(ExpectWarning("Your PinPAD doesn't support PIN modification"))}; },
        {}, false}),
    NameOfCase());

// A check's keypad that cannot hands over to the keyboard dialog without a word.
INSTANTIATE_TEST_SUITE_P(CheckTurns, PinTurnTextsTest, ::testing::Values(
    TurnCase{"CheckRequested", kCheck, PinKind::Pin2, Requested, NoDialog,
        {"Check of PIN2 requested"}, false},
    TurnCase{"CheckOnAKeypadThatCannot", kCheck, PinKind::Pin1, KeypadCannot, NoDialog, {},
        false}),
    NameOfCase());
// clang-format on

} // namespace
} // namespace pin_flow
