// What a PIN change or unblock meets once the holder has typed: the card's or the module's
// answer, the one box the holder sees, the log and the module calls, from the keyboard and on
// a pinpad reader, as two tables over both operations. Nothing is changed on the card in any
// of these cases; the fixture's tear-down checks every session closed and every keyboard login
// logged out.

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CaseName.h"
#include "PinFlowFixture.h"

namespace pin_flow {
namespace {

using Lines = std::vector<std::string>;

// ---- From the keyboard ------------------------------------------------------------------

struct KeyboardOutcomeCase
{
    // Printed by PrintTo when a case fails, so it should be unique within its table.
    const char* name;
    Operation operation;
    // Lines for the card's own section, each ended by a newline; empty leaves the simulated card
    // as it is by default. Only the case of the PUK judged late uses it here.
    std::string cardOptions;
    // Lines for the token of the PIN1 application alone, such as the write protection that makes
    // the module refuse the session without any forced answer.
    std::string pin1TokenOptions;
    const char* forcedFunction; // null: nothing forced
    // Read only when forcedFunction is set; the table gives 0 where nothing is forced.
    CK_RV forcedResult;
    std::string first; // the current PIN or the PUK
    // Must differ from kPin1: the test ends with a login with kPin1, which could not tell a
    // changed PIN from a kept one if both were the same.
    std::string newPin;
    // The whole text of the box, with any advice after a line break. The log may hold only its
    // first line, or split the two into separate entries.
    const char* errorBox;
    // Every line the operation logs, in order. An empty list means that nothing may be logged at
    // all.
    Lines log;
    // The complete sequence of module functions, so an additional call fails the case just as a
    // missing logout or close does.
    Lines calls;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. Without it a failing case would be shown as raw bytes.
void PrintTo(const KeyboardOutcomeCase& c, std::ostream* out)
{
    *out << c.name;
}

// Takes WithParamInterface and not TestWithParam, because PinFlowTest already brings in
// ::testing::Test and a second copy of that base would be ambiguous.
class KeyboardOutcomeTest : public PinFlowTest,
                            public ::testing::WithParamInterface<KeyboardOutcomeCase>
{
};

// Runs one case through the real dialogs, then compares four things: the boxes shown, the log, the
// module calls and the PIN the card still accepts. The order of the checks matters, since the last
// one makes module calls of its own.
TEST_P(KeyboardOutcomeTest, TellsTheHolderOnceAndLeavesThePinAsItWas)
{
    const KeyboardOutcomeCase& c = GetParam();
    // Connecting comes first because it empties the journal and marks the log; what is compared
    // below then belongs to the operation alone.
    Connect(false, c.cardOptions, c.pin1TokenOptions);
    if (c.forcedFunction) {
        // If the answer could not be forced, the operation could go through and really change the
        // PIN, so the case ends here instead of failing later in a confusing way.
        ASSERT_EQ(sim_force_result(c.forcedFunction, 1, c.forcedResult), 0) << sim_last_error();
    }
    // Filled by the error box's callback while the box is still open, and compared once the
    // dialogs are done.
    Lines logWhileShown;

    // Exactly two dialogs are expected, in this order: the operation's own and then one error box.
    // A second box, or none, fails the case. The false selects PIN1.
    WithDialogs([&] { Start(c.operation, false); },
                {TypeAndConfirm(c.operation, c.first, c.newPin),
                 Expect(ExpectError(c.errorBox, [&] { logWhileShown = NewLogMessages(); }))});

    // This still includes the lines already read while the box was open: reading the log does not
    // move the mark set by the connect.
    EXPECT_EQ(NewLogMessages(), c.log);
    // Holds only where the last log line is the full text of the box. For
    // ChangeCardReportsThePinLocked the log ends as the request line and the locked line, and
    // while the box is open only the request line may be there: the error is logged after the
    // holder closes the box. Where the box adds advice, the two texts differ and this check is
    // skipped.
    if (!c.log.empty() && c.log.back() == c.errorBox) {
        EXPECT_EQ(logWhileShown, Lines(c.log.begin(), c.log.end() - 1)) << "logged before the box";
    }
    // Must be read before the login below, which goes through the same module and would add its
    // own session and login calls to the journal.
    EXPECT_EQ(Calls(), c.calls);
    // A real login with the old PIN shows that the card did not take the new one. It needs any
    // forced C_OpenSession or C_Login answer to be used up by the operation, or it would meet that
    // answer itself.
    EXPECT_EQ(CardAnswerToLogin(Pin1Slot(), CKU_USER, kPin1), static_cast<CK_RV>(CKR_OK))
        << "the PIN was changed";
}

// The first log line of every change, from the keyboard and on the keypad. An unblock has no such
// line.
const char kRequested[] = "Change of PIN1 requested";
// Each operation ends with the token asked once more, for the page's tries line.
const Lines kSessionRefused = {"C_GetTokenInfo", "C_OpenSession", "C_GetTokenInfo"};
// No C_Logout here: the login was refused, so there is nobody to log out, but the session was
// opened and must still be closed.
const Lines kUntilLogin = {"C_GetTokenInfo", "C_OpenSession", "C_Login", "C_CloseSession",
                           "C_GetTokenInfo"};
// The login succeeded, so C_Logout and C_CloseSession follow even when C_SetPIN fails; leaving
// either out would keep the card logged in or the session open.
const Lines kUntilSetPin = {"C_GetTokenInfo", "C_OpenSession",  "C_Login",       "C_SetPIN",
                            "C_Logout",       "C_CloseSession", "C_GetTokenInfo"};
// The same path for an unblock, where C_Login carries the PUK and not the current PIN. PKCS#11
// allows C_InitPIN only after a login as security officer.
const Lines kUntilInitPin = {"C_GetTokenInfo", "C_OpenSession",  "C_Login",       "C_InitPIN",
                             "C_Logout",       "C_CloseSession", "C_GetTokenInfo"};

// Builds a change case whose log is the request line and one error line. Without logLine that
// error line is the whole box text; logLine is given when the box adds advice that the log leaves
// out, as for CKR_DEVICE_REMOVED. A case with a longer log, such as ChangeSetPinFails with its
// three lines, is written out in full.
KeyboardOutcomeCase Change(const char* name, const std::string& pin1TokenOptions,
                           const char* forcedFunction, CK_RV forcedResult,
                           const std::string& currentPin, const std::string& newPin,
                           const char* errorBox, const Lines& calls, const char* logLine = nullptr)
{
    // The values are matched to the fields by position, so a field added or moved in
    // KeyboardOutcomeCase must be followed here, in Unblock and in the cases written out in full.
    return {name,
            Operation::Change,
            "",
            pin1TokenOptions,
            forcedFunction,
            forcedResult,
            currentPin,
            newPin,
            errorBox,
            {kRequested, logLine ? logLine : errorBox},
            calls};
}

// An unblock logs nothing of these outcomes but a lost answer.
KeyboardOutcomeCase Unblock(const char* name, const std::string& cardOptions,
                            const char* forcedFunction, CK_RV forcedResult, const std::string& puk,
                            const char* errorBox, const Lines& calls, const Lines& log = {})
{
    // Positional like Change. The new PIN is fixed at 4321, which the card's lengths allow, so
    // each of these cases fails for its forced answer and not for the PIN typed.
    return {name,   Operation::Unblock, cardOptions, "",   forcedFunction, forcedResult, puk,
            "4321", errorBox,           log,         calls};
}

// For each operation the cases stop at a later call: the session, the login, then C_SetPIN or
// C_InitPIN. The advice changes with that point. Up to the login PIN1 is certainly untouched and
// the box says so; once the PIN-setting call was sent, a device error leaves the result unknown. A
// 13-digit PIN shows the difference too: as current PIN it stops at C_Login, as new PIN at
// C_SetPIN.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, KeyboardOutcomeTest,
    ::testing::Values(
        Change("ChangeOnAWriteProtectedToken", "write_protected = yes\n", nullptr, 0, kPin1, "4321",
               "Error \"CKR_TOKEN_WRITE_PROTECTED\" occured while opening a session on the smart "
               "card",
               kSessionRefused),
        // The card gone: the box says what to do under the module's answer, which the log
        // keeps alone.
        Change(
            "ChangeSessionRefused", "", "C_OpenSession", CKR_DEVICE_REMOVED, kPin1, "4321",
            "Error \"CKR_DEVICE_REMOVED\" occured while opening a session on the smart card\nThe "
            "card could not be reached; it may have been taken out. PIN1 was left as it was. Put "
            "the card in the reader, press \"Connect to a card reader\" and try again.",
            kSessionRefused,
            "Error \"CKR_DEVICE_REMOVED\" occured while opening a session on the smart card"),
        Change("ChangeLoginFails", "", "C_Login", CKR_DEVICE_ERROR, kPin1, "4321",
               "Error \"CKR_DEVICE_ERROR\" while authenticating to the card\nThe card could not be "
               "reached; it may have been taken out. PIN1 was left as it was. Put the card in the "
               "reader, press \"Connect to a card reader\" and try again.",
               kUntilLogin, "Error \"CKR_DEVICE_ERROR\" while authenticating to the card"),
        Change("ChangeCurrentPinTooLongForTheCard", "", nullptr, 0, "1234567890123", "4321",
               "Error \"CKR_PIN_LEN_RANGE\" while authenticating to the card", kUntilLogin),
        Change("ChangeCardReportsThePinLocked", "", "C_Login", CKR_PIN_LOCKED, kPin1, "4321",
               "The PIN1 of the card is locked.", kUntilLogin),
        // The session is logged out and closed after a failed change too. The card may or
        // may not have taken the new PIN: the box and the log say so.
        KeyboardOutcomeCase{
            "ChangeSetPinFails",
            Operation::Change,
            "",
            "",
            "C_SetPIN",
            CKR_DEVICE_ERROR,
            kPin1,
            "4321",
            "Error \"CKR_DEVICE_ERROR\" while changing PIN1 of the card\nThe card's answer never "
            "arrived, so PIN1 may or may not have been changed. Next time, try the new PIN1 first, "
            "and the old one only if the card refuses it: the card counts every wrong try and "
            "blocks PIN1 when none are left.",
            {kRequested, "Error \"CKR_DEVICE_ERROR\" while changing PIN1 of the card",
             "The card's answer never arrived, so PIN1 may or may not have been changed. Next "
             "time, try the new PIN1 first, and the old one only if the card refuses it: the card "
             "counts every wrong try and blocks PIN1 when none are left."},
            kUntilSetPin},
        // The box says why under the module's answer; the log keeps the answer alone.
        KeyboardOutcomeCase{
            "ChangeNewPinTooLongForTheCard",
            Operation::Change,
            "",
            "",
            nullptr,
            0,
            kPin1,
            "1234567890123",
            "Error \"CKR_PIN_LEN_RANGE\" while changing PIN1 of the card\nThe new PIN1 is too "
            "short "
            "or too long for the card. Please try again.",
            {kRequested, "Error \"CKR_PIN_LEN_RANGE\" while changing PIN1 of the card"},
            kUntilSetPin},
        Unblock(
            "UnblockSessionRefused", "", "C_OpenSession", CKR_DEVICE_REMOVED, kPuk,
            "Error \"CKR_DEVICE_REMOVED\" occured while opening a session on the smart card\nThe "
            "card could not be reached; it may have been taken out. PIN1 was left as it was. Put "
            "the card in the reader, press \"Connect to a card reader\" and try again.",
            kSessionRefused),
        Unblock("UnblockPukLocked", "", "C_Login", CKR_PIN_LOCKED, kPuk,
                "The PUK of the card is locked.", kUntilLogin),
        Unblock("UnblockLoginFails", "", "C_Login", CKR_DEVICE_ERROR, kPuk,
                "Error \"CKR_DEVICE_ERROR\" while verifying the PUK of the card\nThe card could "
                "not be reached; it may have been taken out. PIN1 was left as it was. Put the card "
                "in the reader, press \"Connect to a card reader\" and try again.",
                kUntilLogin),
        Unblock("UnblockInitPinFails", "", "C_InitPIN", CKR_DEVICE_ERROR, kPuk,
                "Error \"CKR_DEVICE_ERROR\" while unblocking PIN1 of the card\nThe card's answer "
                "never arrived, so PIN1 may or may not have been unblocked. Next time, try the new "
                "PIN1 first; if the card says PIN1 is blocked, unblock it again with the PUK. The "
                "card counts every wrong try of the PIN and of the PUK.",
                kUntilInitPin,
                {"The card's answer never arrived, so PIN1 may or may not have been unblocked. "
                 "Next time, try the new PIN1 first; if the card says PIN1 is blocked, unblock it "
                 "again with the PUK. The card counts every wrong try of the PIN and of the PUK."}),
        // A card that judges the PUK only when the new PIN is set: C_InitPIN's answers that
        // are no verdict on the PUK keep their box.
        Unblock(
            "UnblockPukCheckedLateInitPinFails", "puk_checked_at = init_pin\n", "C_InitPIN",
            CKR_DEVICE_ERROR, kPuk,
            "Error \"CKR_DEVICE_ERROR\" while unblocking PIN1 of the card\nThe card's answer never "
            "arrived, so PIN1 may or may not have been unblocked. Next time, try the new PIN1 "
            "first; if the card says PIN1 is blocked, unblock it again with the PUK. The card "
            "counts every wrong try of the PIN and of the PUK.",
            kUntilInitPin,
            {"The card's answer never arrived, so PIN1 may or may not have been unblocked. Next "
             "time, try the new PIN1 first; if the card says PIN1 is blocked, unblock it again "
             "with the PUK. The card counts every wrong try of the PIN and of the PUK."})),
    NameOfCase());

// ---- On a pinpad reader ------------------------------------------------------------------

struct PinPadOutcomeCase
{
    // Printed by PrintTo, as in the keyboard table.
    const char* name;
    Operation operation;
    // Also null where the forced answer comes before the keypad is used; the cancel queued for
    // such a case is then never reached.
    const char* firstOnKeypad; // null: the holder cancels on the reader
    const char* forcedFunction;
    CK_RV forcedResult;
    // Null only for the two cancelled cases: the holder knows about the cancel, so it is logged
    // without a box.
    const char* errorBox; // null: no box
    // The full log in order, compared once all dialogs have closed.
    Lines log;
};

void PrintTo(const PinPadOutcomeCase& c, std::ostream* out)
{
    *out << c.name;
}

class PinPadOutcomeTest : public PinFlowTest,
                          public ::testing::WithParamInterface<PinPadOutcomeCase>
{
};

// The expected dialogs depend on where the forced answer strikes, so the test works out the list
// from the case before it starts the operation.
TEST_P(PinPadOutcomeTest, TellsTheHolderAndTheLogAsTheAnswerWants)
{
    const PinPadOutcomeCase& c = GetParam();
    Connect(true);
    if (c.forcedFunction) {
        ASSERT_EQ(sim_force_result(c.forcedFunction, 1, c.forcedResult), 0) << sim_last_error();
    }
    // One entry is enough even for the unblock that types the PUK: its C_InitPIN is forced to
    // fail, so the new PIN is never asked for on the keypad.
    ASSERT_EQ(sim_queue_keypad(kReader, c.firstOnKeypad ? SIM_KEYPAD_DIGITS : SIM_KEYPAD_CANCEL,
                               c.firstOnKeypad, nullptr),
              0);
    // Held before the start, so that a prompting reader waits until OnReaderKeypad has seen the
    // dialog. Otherwise the scripted entry could finish first.
    HoldKeypad();
    // Becomes an empty string when nothing is forced, because a std::string must not be built from
    // a null pointer. The comparisons below then simply come out false.
    const std::string forced = c.forcedFunction ? c.forcedFunction : "";
    // The reader prompts unless the module answers at once: a forced answer to the call that
    // would use the keypad, or no session to make it in.
    const bool keypadCallForced =
        forced == (c.operation == Operation::Change ? "C_SetPIN" : "C_Login");
    std::vector<Expectation> dialogs;
    // A refused session shows no pinpad dialog at all. With C_SetPIN forced, a change's dialog
    // ends at once; with C_InitPIN forced, an unblock still prompts, because its keypad call is
    // the C_Login before it.
    if (forced != "C_OpenSession")
        dialogs.push_back(keypadCallForced ? PinPadEndingAtOnce(c.operation)
                                           : OnReaderKeypad(c.operation));
    // Stays empty when the case has no box, so the last check says something only for cases that
    // show one.
    Lines openAtTheBox;
    // The sessions are listed while the box is open, since one closed only after the holder
    // pressed OK would no longer be seen afterwards.
    if (c.errorBox)
        dialogs.push_back(Expect(ExpectError(c.errorBox, [&] { openAtTheBox = SessionsOpen(); })));

    WithDialogs([&] { Start(c.operation, false); }, dialogs);
    // Where the module answered at once, nothing has reached the keypad and it is still held;
    // releasing it keeps a later keypad call from waiting.
    sim_release_keypad(kReader);

    EXPECT_EQ(NewLogMessages(), c.log);
    // Comparing with an empty list, and not just testing for emptiness, prints the description of
    // each session left open.
    EXPECT_EQ(openAtTheBox, Lines{}) << "the keypad's session was still open at the box";
}

// What the log keeps of a refused session: the first line of the box below, without the advice.
const char kSessionRefusedText[] =
    "Error \"CKR_TOKEN_NOT_PRESENT\" occured while opening a session on the smart card";
// Shared by the change and the unblock, as the advice is the same for both: no PIN was sent, so
// PIN1 is as it was.
const char kSessionRefusedBox[] =
    "Error \"CKR_TOKEN_NOT_PRESENT\" occured while opening a session on the smart card\nThe card "
    "could not be reached; it may have been taken out. PIN1 was left as it was. Put the card in "
    "the reader, press \"Connect to a card reader\" and try again.";

// An unblock's refused session is logged here, while the keyboard table expects no line for it.
// ChangeVendorAnswer covers a code without a name: CKR_VENDOR_DEFINED is 0x80000000, so adding 7
// must be shown as 0x80000007, with no advice after it.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, PinPadOutcomeTest,
    ::testing::Values(
        PinPadOutcomeCase{"ChangeCancelledOnTheReader",
                          Operation::Change,
                          nullptr,
                          nullptr,
                          0,
                          nullptr,
                          {kRequested, "Request canceled by user"}},
        PinPadOutcomeCase{"ChangePinLocked",
                          Operation::Change,
                          nullptr,
                          "C_SetPIN",
                          CKR_PIN_LOCKED,
                          "The PIN1 of the card is locked.",
                          {kRequested, "The PIN1 of the card is locked."}},
        PinPadOutcomeCase{
            "ChangeReaderFails",
            Operation::Change,
            nullptr,
            "C_SetPIN",
            CKR_DEVICE_ERROR,
            "Error \"CKR_DEVICE_ERROR\" while changing PIN1 of the card\nThe card's answer never "
            "arrived, so PIN1 may or may not have been changed. Next time, try the new PIN1 first, "
            "and the old one only if the card refuses it: the card counts every wrong try and "
            "blocks PIN1 when none are left.",
            {kRequested, "Error \"CKR_DEVICE_ERROR\" while changing PIN1 of the card",
             "The card's answer never arrived, so PIN1 may or may not have been changed. Next "
             "time, try the new PIN1 first, and the old one only if the card refuses it: the card "
             "counts every wrong try and blocks PIN1 when none are left."}},
        PinPadOutcomeCase{"ChangeVendorAnswer",
                          Operation::Change,
                          nullptr,
                          "C_SetPIN",
                          CKR_VENDOR_DEFINED + 7,
                          "Error \"0x80000007\" while changing PIN1 of the card",
                          {kRequested, "Error \"0x80000007\" while changing PIN1 of the card"}},
        PinPadOutcomeCase{"ChangeSessionRefused",
                          Operation::Change,
                          nullptr,
                          "C_OpenSession",
                          CKR_TOKEN_NOT_PRESENT,
                          kSessionRefusedBox,
                          {kRequested, kSessionRefusedText}},
        PinPadOutcomeCase{"UnblockCancelledOnTheReader",
                          Operation::Unblock,
                          nullptr,
                          nullptr,
                          0,
                          nullptr,
                          {"Request canceled by user"}},
        PinPadOutcomeCase{"UnblockPukLocked",
                          Operation::Unblock,
                          nullptr,
                          "C_Login",
                          CKR_PIN_LOCKED,
                          "The PUK of the card is locked.",
                          {}},
        PinPadOutcomeCase{
            "UnblockInitPinFails",
            Operation::Unblock,
            kPuk,
            "C_InitPIN",
            CKR_DEVICE_ERROR,
            "Error \"CKR_DEVICE_ERROR\" while unblocking PIN1 of the card\nThe card's answer never "
            "arrived, so PIN1 may or may not have been unblocked. Next time, try the new PIN1 "
            "first; if the card says PIN1 is blocked, unblock it again with the PUK. The card "
            "counts every wrong try of the PIN and of the PUK.",
            {"The card's answer never arrived, so PIN1 may or may not have been unblocked. Next "
             "time, try the new PIN1 first; if the card says PIN1 is blocked, unblock it again "
             "with the PUK. The card counts every wrong try of the PIN and of the PUK."}},
        PinPadOutcomeCase{"UnblockSessionRefused",
                          Operation::Unblock,
                          nullptr,
                          "C_OpenSession",
                          CKR_TOKEN_NOT_PRESENT,
                          kSessionRefusedBox,
                          {kSessionRefusedText}}),
    NameOfCase());

// ---- A new PIN refused on the reader ----------------------------------------------------

// A keypad reader answers two entries of the new PIN that differ with CKR_PIN_INVALID, and a
// new PIN outside the card's lengths with CKR_PIN_LEN_RANGE. The box says so in words under
// the module's answer, in the display language; the log keeps the answer alone, in English.
struct RefusedNewPinCase
{
    const char* name;
    // The whole settings file for the case, which selects the display language.
    const char* settings;
    Operation operation;
    // The call that reports the refusal: C_SetPIN for a change, C_InitPIN for an unblock, the
    // calls that take the new PIN.
    const char* refusingFunction;
    CK_RV refusal;
    const char* box;
    // Translated like the box, so it is part of the case.
    const char* caption;
    // The same for both languages of a pair, which is how the cases show that the log does not
    // follow the display language.
    Lines log;
};

void PrintTo(const RefusedNewPinCase& c, std::ostream* out)
{
    *out << c.name;
}

class RefusedNewPinTest : public PinFlowTest,
                          public ::testing::WithParamInterface<RefusedNewPinCase>
{
};

// Forces the reader's refusal and checks the box with its caption in the selected language, the
// log in English, and that the old PIN still works.
TEST_P(RefusedNewPinTest, TheBoxSaysWhyTheNewPinWasRefused)
{
    const RefusedNewPinCase& c = GetParam();
    // Must come before Connect, which starts the program; the language has to be in place by then.
    WriteSettingsFile(c.settings);
    Connect(true);
    ASSERT_EQ(sim_force_result(c.refusingFunction, 1, c.refusal), 0) << sim_last_error();
    // An unblock's refusal comes after the PUK was typed on the reader; a change's at once.
    std::vector<Expectation> dialogs;
    if (c.operation == Operation::Unblock) {
        // Only the PUK is queued: the forced C_InitPIN answer comes before the new PIN would be
        // typed.
        ASSERT_EQ(sim_queue_keypad(kReader, SIM_KEYPAD_DIGITS, kPuk, nullptr), 0);
        HoldKeypad();
        dialogs.push_back(OnReaderKeypad(c.operation));
    } else {
        // A change asks for both PINs in the one C_SetPIN call. As that call is forced, the reader
        // never prompts, and there is no keypad to script or hold.
        dialogs.push_back(PinPadEndingAtOnce(c.operation));
    }
    // The caption is checked along with the text, because a translated box under an English
    // caption would be wrong too.
    dialogs.push_back(Expect(ExpectMessageBox(c.box, c.caption, wxICON_ERROR, wxID_OK)));

    WithDialogs([&] { Start(c.operation, false); }, dialogs);
    // Needed for the held unblock cases only if something went wrong before the prompt; for a
    // change nothing was held.
    sim_release_keypad(kReader);

    EXPECT_EQ(NewLogMessages(), c.log);
    // The forced refusal must be spent by now; a login with the old PIN then shows that the card
    // kept it.
    EXPECT_EQ(CardAnswerToLogin(Pin1Slot(), CKU_USER, kPin1), static_cast<CK_RV>(CKR_OK))
        << "the PIN was changed";
}

// The cases using this expect English boxes, those using kLatvian Latvian ones; the two files
// differ only in the Selected value.
const char kEnglish[] = "[Languages]\nSelected=60\n";
const char kLatvian[] = "[Languages]\nSelected=127\n";
// Expected by the English and the Latvian change case alike, without the explanation that the box
// adds.
const char kDifferedAtTheReader[] = "Error \"CKR_PIN_INVALID\" while changing PIN1 of the card";

// Each refusal comes once per language. The changes log the request and the module's answer; the
// unblocks log nothing, because a PIN of the wrong length is a clear answer and not a lost one.
INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusedNewPinTest,
    ::testing::Values(
        RefusedNewPinCase{"ChangeNewPinsDiffer",
                          kEnglish,
                          Operation::Change,
                          "C_SetPIN",
                          CKR_PIN_INVALID,
                          "Error \"CKR_PIN_INVALID\" while changing PIN1 of the card\nThe new PIN1 "
                          "was typed differently the second time, or the card did not accept it. "
                          "Please try again.",
                          "Error",
                          {kRequested, kDifferedAtTheReader}},
        RefusedNewPinCase{"ChangeNewPinsDifferInLatvian",
                          kLatvian,
                          Operation::Change,
                          "C_SetPIN",
                          CKR_PIN_INVALID,
                          "Kļūda \"CKR_PIN_INVALID\", mainot kartes PIN1\nJaunais PIN1 otrajā "
                          "reizē tika ievadīts citādi, vai arī karte to nepieņēma. Lūdzu, "
                          "mēģiniet vēlreiz.",
                          "Kļūda",
                          {kRequested, kDifferedAtTheReader}},
        RefusedNewPinCase{"UnblockNewPinOutsideTheCardsLengths",
                          kEnglish,
                          Operation::Unblock,
                          "C_InitPIN",
                          CKR_PIN_LEN_RANGE,
                          "Error \"CKR_PIN_LEN_RANGE\" while unblocking PIN1 of the card\nThe new "
                          "PIN1 is too short or too long for the card. Please try again.",
                          "Error",
                          {}},
        RefusedNewPinCase{"UnblockNewPinOutsideTheCardsLengthsInLatvian",
                          kLatvian,
                          Operation::Unblock,
                          "C_InitPIN",
                          CKR_PIN_LEN_RANGE,
                          "Kļūda \"CKR_PIN_LEN_RANGE\", atbloķējot kartes PIN1\nJaunais PIN1 "
                          "kartei ir par īsu vai par garu. Lūdzu, mēģiniet vēlreiz.",
                          "Kļūda",
                          {}}),
    NameOfCase());

} // namespace
} // namespace pin_flow
