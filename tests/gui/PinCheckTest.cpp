// Checking PIN1 and PIN2 as the holder meets it, from each page's Check button: the dialog on
// the keyboard or the reader's keypad, the box and the log line of each end, the calls the
// card's module receives, the card's own counter and the page's tries line afterwards.

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/stattext.h>

#include "CaseName.h"
#include "HolderCertificates.h"
#include "MainWindowAccess.h"
#include "PinFlowFixture.h"
#include "gui/MyCheckPinDlg.h"
#include "gui/MyCheckPinPadDlg.h"

namespace pin_flow {
namespace {

using Lines = std::vector<std::string>;

// The labels of the check dialog on show, as the holder reads them.
Lines ShownDialogLabels()
{
    Lines labels;
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(window);
        if (!dialog || !dialog->IsModal())
            continue;
        for (wxWindow* child : dialog->GetChildren()) {
            const auto* label = dynamic_cast<wxStaticText*>(child);
            if (!label)
                continue;
            // The toolkit wraps the keyboard dialog's warning to its width with line breaks of
            // its own.
            wxString text = label->GetLabel();
            if (dynamic_cast<MyCheckPinDlg*>(dialog))
                text.Replace("\n", " ");
            labels.push_back(text.utf8_string());
        }
    }
    return labels;
}

Expectation TypePin(const std::string& pin)
{
    return TypeAndConfirm(Operation::Check, pin, "");
}

std::string TriesLine(CertificatePage page)
{
    return MainWindowTestAccess().PinStateLine(page)->GetLabel().utf8_string();
}

struct CheckCase
{
    const char* name;
    bool isPin2;
    bool pinpad;
    // Sets the card up after the connect: its tries, the keypad's script, forced answers.
    std::function<void(CK_SLOT_ID pinSlot)> setUp;
    std::function<std::vector<Expectation>()> dialogs;
    // The calls of the check itself, from its first look at the token, and the one read of
    // the tries that follows every check.
    Lines calls;
    Lines log;
    int cardTriesAfter;
    const char* triesLine;
};

void PrintTo(const CheckCase& c, std::ostream* out)
{
    *out << c.name;
}

void Tries(CK_SLOT_ID slot, int tries)
{
    ASSERT_EQ(sim_set_pin(slot, SIM_USER_PIN, nullptr, tries), 0) << sim_last_error();
}

void Queue(const char* digits)
{
    ASSERT_EQ(sim_queue_keypad(kReader, SIM_KEYPAD_DIGITS, digits, nullptr), 0) << sim_last_error();
}

// PIN2's slot is first made sure to be on the card's reader.
Lines AfterReaderCheck(Lines calls)
{
    calls.insert(calls.begin(), {"C_GetSlotInfo", "C_GetSlotInfo"});
    return calls;
}

const Lines kLoggedInAndOut = {"C_GetTokenInfo", "C_OpenSession",  "C_Login",
                               "C_Logout",       "C_CloseSession", "C_GetTokenInfo"};
const Lines kRefused = {"C_GetTokenInfo", "C_OpenSession",  "C_Login",
                        "C_GetTokenInfo", "C_CloseSession", "C_GetTokenInfo"};

// clang-format off
const CheckCase kCases[] = {
    {"RightPin1OnTheKeyboard", false, false, {},
     [] { return std::vector<Expectation>{TypePin(kPin1),
                                          Expect(ExpectInformation("PIN1 is correct"))}; },
     kLoggedInAndOut,
     {"Check of PIN1 requested", "PIN1 is correct"}, 3, "PIN1 is not blocked"},
    {"WrongPin2OnTheKeyboard", true, false, {},
     [] { return std::vector<Expectation>{
              TypePin("999999"),
              Expect(ExpectError("The PIN2 you entered is not correct.\nPIN2: 2 tries left"))}; },
     AfterReaderCheck(kRefused),
     {"Check of PIN2 requested", "The PIN2 entered is not correct; 2 tries left"}, 2,
     "PIN2: 2 tries left"},
    // The right PIN fills again the counter that wrong ones had emptied.
    {"RightPin1AfterAWrongOne", false, false, [](CK_SLOT_ID slot) { Tries(slot, 2); },
     [] { return std::vector<Expectation>{TypePin(kPin1),
                                          Expect(ExpectInformation("PIN1 is correct"))}; },
     kLoggedInAndOut,
     {"Check of PIN1 requested", "PIN1 is correct"}, 3, "PIN1 is not blocked"},
    {"WrongPin1AtTheLastTry", false, false, [](CK_SLOT_ID slot) { Tries(slot, 1); },
     [] { return std::vector<Expectation>{
              TypePin("9999"),
              Expect(ExpectError("The card did not accept the PIN, and PIN1 is now blocked: "
                                 "unblock it with the PUK."))}; },
     kRefused,
     {"Check of PIN1 requested", "The PIN1 of the card is locked."}, 0,
     "PIN1 is blocked: unblock it with the PUK"},
    // No dialog asks for a PIN the card would refuse whatever it is.
    {"BlockedPin1", false, false, [](CK_SLOT_ID slot) { Tries(slot, 0); },
     [] { return std::vector<Expectation>{
              Expect(ExpectError("PIN1 is blocked: unblock it with the PUK"))}; },
     {"C_GetTokenInfo", "C_GetTokenInfo"},
     {"Check of PIN1 requested", "PIN1 of the card is blocked"}, 0,
     "PIN1 is blocked: unblock it with the PUK"},
    {"CancelledOnTheKeyboard", false, false, {},
     [] { return std::vector<Expectation>{CancelKeyboardDialog(Operation::Check)}; },
     {"C_GetTokenInfo", "C_GetTokenInfo"},
     {"Check of PIN1 requested", "Request canceled by user"}, 3, "PIN1 is not blocked"},
    // The card went at the login: the box says what to do, the log keeps the module's answer.
    {"LoginFailsOnTheKeyboard", false, false,
     [](CK_SLOT_ID) { ASSERT_EQ(sim_force_result("C_Login", 1, CKR_DEVICE_REMOVED), 0); },
     [] { return std::vector<Expectation>{
              TypePin(kPin1),
              Expect(ExpectError(
                  "Error \"CKR_DEVICE_REMOVED\" while checking PIN1 of the card\nThe card could "
                  "not be reached; it may have been taken out. PIN1 was left as it was. Put the "
                  "card in the reader, press \"Connect to a card reader\" and try again."))}; },
     {"C_GetTokenInfo", "C_OpenSession", "C_Login", "C_CloseSession", "C_GetTokenInfo"},
     {"Check of PIN1 requested", "Error \"CKR_DEVICE_REMOVED\" while checking PIN1 of the card"},
     3, "PIN1 is not blocked"},
    {"RightPin2OnTheKeypad", true, true, [](CK_SLOT_ID) { Queue(kPin2); },
     [] { return std::vector<Expectation>{OnReaderKeypad(Operation::Check),
                                          Expect(ExpectInformation("PIN2 is correct"))}; },
     AfterReaderCheck(kLoggedInAndOut),
     {"Check of PIN2 requested", "PIN2 is correct"}, 3, "PIN2 is not blocked"},
    {"WrongPin1OnTheKeypad", false, true, [](CK_SLOT_ID) { Queue("9999"); },
     [] { return std::vector<Expectation>{
              OnReaderKeypad(Operation::Check),
              Expect(ExpectError("The PIN1 you entered is not correct.\nPIN1: 2 tries left"))}; },
     {"C_GetTokenInfo", "C_OpenSession", "C_Login", "C_CloseSession", "C_GetTokenInfo",
      "C_GetTokenInfo"},
     {"Check of PIN1 requested", "The PIN1 entered is not correct; 2 tries left"}, 2,
     "PIN1: 2 tries left"},
    {"CancelledOnTheKeypad", false, true,
     [](CK_SLOT_ID) {
         ASSERT_EQ(sim_queue_keypad(kReader, SIM_KEYPAD_CANCEL, nullptr, nullptr), 0);
     },
     [] { return std::vector<Expectation>{OnReaderKeypad(Operation::Check)}; },
     {"C_GetTokenInfo", "C_OpenSession", "C_Login", "C_CloseSession", "C_GetTokenInfo"},
     {"Check of PIN1 requested", "Request canceled by user"}, 3, "PIN1 is not blocked"},
};
// clang-format on

class PinCheckTest : public PinFlowTest, public ::testing::WithParamInterface<CheckCase>
{
protected:
    // Presses the Check button of the page whose certificate the PIN guards.
    static void StartCheck(bool isPin2)
    {
        const CertificatePageView page = MainWindowTestAccess().Page(
            isPin2 ? CertificatePage::Signature : CertificatePage::Authentication);
        MainWindowTestAccess().Click(page.buttons[PageButtonOf(Operation::Check)]);
    }
};

TEST_P(PinCheckTest, EndsAsTheCardSaysAndLeavesNoSessionBehind)
{
    const CheckCase& c = GetParam();
    Connect(c.pinpad);
    if (c.pinpad)
        HoldKeypad();
    if (c.setUp)
        c.setUp(PinSlot(c.isPin2));
    sim_journal_clear();

    WithDialogs([&] { StartCheck(c.isPin2); }, c.dialogs());

    EXPECT_EQ(Calls(), c.calls);
    EXPECT_EQ(SessionsOpen(), Lines{});
    for (const SimCallRecord& call : Journal()) {
        if (std::string(call.function) == "C_Login") {
            EXPECT_EQ(call.user_type, static_cast<CK_USER_TYPE>(CKU_USER));
        }
        if (std::string(call.function) == "C_OpenSession") {
            EXPECT_EQ(call.slot, PinSlot(c.isPin2));
        }
    }
    EXPECT_EQ(NewLogMessages(), c.log);
    EXPECT_EQ(sim_pin_tries_left(PinSlot(c.isPin2), SIM_USER_PIN), c.cardTriesAfter);
    EXPECT_EQ(TriesLine(c.isPin2 ? CertificatePage::Signature : CertificatePage::Authentication),
              c.triesLine);
}

INSTANTIATE_TEST_SUITE_P(Checks, PinCheckTest, ::testing::ValuesIn(kCases), NameOfCase());

void PressCheck(CertificatePage page)
{
    MainWindowTestAccess().Click(
        MainWindowTestAccess().Page(page).buttons[PageButtonOf(Operation::Check)]);
}

// What the dialogs say before the holder acts: the warning that a wrong PIN costs a try, the
// tries the card has left, and where to type.
TEST_F(PinFlowTest, TheCheckDialogsWarnThatAWrongPinUsesUpATry)
{
    Connect();
    Tries(Pin2Slot(), 2);
    Lines labels;

    WithDialogs([] { PressCheck(CertificatePage::Signature); },
                {TypeAndConfirm(Operation::Check, kPin2, "", nullptr,
                                [&] { labels = ShownDialogLabels(); }),
                 Expect(ExpectInformation("PIN2 is correct"))});

    EXPECT_EQ(labels,
              (Lines{"Type PIN2 to find out whether you remember it right. Nothing on the card "
                     "changes, but a wrong PIN2 uses up one of its tries.",
                     "PIN2 : ", "PIN2 Tries Left = 2"}));
}

TEST_F(PinFlowTest, TheKeypadCheckDialogSaysWhatToTypeOnTheReader)
{
    Connect(true);
    HoldKeypad();
    Queue(kPin1);
    Lines labels;

    WithDialogs([] { PressCheck(CertificatePage::Ciphering); },
                {OnReaderKeypad(Operation::Check, nullptr, [&] { labels = ShownDialogLabels(); }),
                 Expect(ExpectInformation("PIN1 is correct"))});

    EXPECT_EQ(labels, (Lines{"On the card reader's keypad, type your PIN1\nand press the "
                             "reader's OK key.\nNothing on the card changes, but a wrong "
                             "PIN1\nuses up one of its tries.",
                             "PIN1 Tries Left = 3"}));
}

} // namespace
} // namespace pin_flow
