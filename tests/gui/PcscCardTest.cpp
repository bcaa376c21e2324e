// Kelvane on the card stack of a Linux desk: OpenSC's PKCS#11 module over pcscd, with the
// project's test eID card in one of two readers (tests/pcsc/). OpenSC numbers each reader's
// slots from its own base, so a card in the first reader is slot 0 and 1 and in the second 4
// and 5; it reports no PUK state and never a low count, and it checks the PUK only when the
// new PIN is set. What each test does is also checked on the card itself.

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CardReadingLog.h"
#include "CaseName.h"
#include "DiagnosticsReportReading.h"
#include "DialogInput.h"
#include "DialogTesting.h"
#include "FileBytes.h"
#include "KelvaneAppTest.h"
#include "MainWindowAccess.h"
#include "PcscBench.h"
#include "PinFlowFixture.h"
#include "RealModalLoop.h"
#include "gui/KelvaneFrame.h"
#include "gui/MyKelvaneFrame.h"
#include "gui/MyReaderSelectionDlg.h"

namespace {

using Lines = std::vector<std::string>;
using pin_flow::Expect;
using pin_flow::Operation;

// The test card, as tests/pcsc/ personalises it.
const char kPin1[] = "1234";
const char kPin2[] = "123456";
const char kPuk[] = "12345678";
const char kReaderPrefix[] = "Kelvane Bench Reader 00 0";
// Written out in full because ReaderName does not build it: the prefix has "Reader" where this
// name has "Keypad". It serves the reader list and the report, which must name this reader
// although no test here puts a card in it.
const char kKeypadReader[] = "Kelvane Bench Keypad 00 00";
const char kGivenName[] = "Ilze";
const char kSurname[] = "Testa";
const char kPersonalNumber[] = "PNOLV-010190-12345";
const char kAuthority[] = "Kelvane Test CA";

// A wxWidgets file filter: descriptions and patterns alternate, divided by bars. The first pair is
// *.cer, which fits the .cer path the export test saves under. The save dialog is expected with
// this very text, so a change of filter in the program has to be made here too.
const char kWildcard[] =
    "DER binary certificate (*.cer)|*.cer|BASE-64 certificate (*.crt;*.pem)|*.crt;*.pem";

// The prefix ends in a 0 and the number fills the last place: reader 1 gives "Kelvane Bench Reader
// 00 01". This holds for one digit; 10 would give "010" at the end.
std::string ReaderName(int reader)
{
    return kReaderPrefix + std::to_string(reader);
}

// The helpers assert, and a fatal GoogleTest failure leaves only the function it occurs in. Tests
// therefore call them inside ASSERT_NO_FATAL_FAILURE, or they would run on without a card or a
// window.
class PcscCardTest : public PcscBenchTest
{
protected:
    // The card put in the reader and Kelvane started; the log marked.
    void StartWithCardIn(int reader)
    {
        // The card goes in before the program starts, so the tests begin with a card already
        // present instead of depending on when an insertion is noticed.
        ASSERT_TRUE(RunBench("insert " + std::to_string(reader)));
        ASSERT_TRUE(StartKelvane());
        MarkLog();
    }

    void Connect(int reader)
    {
        ASSERT_NO_FATAL_FAILURE(StartWithCardIn(reader));
        m_window.ClickConnect();
        // An empty slot is the sign that the click did not end in a connection; stopping here
        // keeps later failures from hiding that cause.
        ASSERT_NE(m_window.ConnectedSlot(), std::nullopt) << "the card was not read";
        // Marked a second time, after the reading, so that tests comparing the whole list of new
        // log lines see just those of their own operation.
        MarkLog();
    }

    void TakeCardOut() { ASSERT_TRUE(RunBench("remove")); }

    MainWindowTestAccess m_window;
};

// ---- Reading the card in either reader ---------------------------------------------------

struct ReaderCase
{
    const char* name;
    int reader;
    // The slot Kelvane must report, which is the first of the two the card fills: 0 in reader 0, 4
    // in reader 1. The signature slot follows it.
    CK_SLOT_ID cardSlot;
};

// GoogleTest finds this by the argument's type, so it has to stay in the same namespace as the
// struct. Without it a failing case would be printed as the raw bytes of its pointers and numbers.
void PrintTo(const ReaderCase& c, std::ostream* out)
{
    *out << c.name;
}

// WithParamInterface is used and not TestWithParam, because the fixture already brings
// GoogleTest's Test class and a second copy of that base would be ambiguous.
class PcscReaderTest : public PcscCardTest, public ::testing::WithParamInterface<ReaderCase>
{
};

TEST_P(PcscReaderTest, ConnectingShowsTheThreeCertificates)
{
    const ReaderCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartWithCardIn(c.reader));

    m_window.ClickConnect();

    // An optional compared with a plain value is unequal when empty, so this also fails when
    // nothing was connected.
    EXPECT_EQ(m_window.ConnectedSlot(), c.cardSlot);
    EXPECT_EQ(m_window.MainNotebook()->GetSelection(), 1);
    EXPECT_EQ(m_window.StatusText().utf8_string(), "Connected to \"" + ReaderName(c.reader) + "\"");
    const Lines log = CardReadingLines(NewLogMessages());
    const Lines reading = {"Reading the content of a smart card",
                           "Reading content of the card on reader \"" + ReaderName(c.reader) + "\"",
                           "Token Label = Kelvane eID (Authentication PIN)",
                           "Looking for Authentication/Ciphering certificate(s)",
                           "Parsing 3 certificates found on authentication/ciphering slot.",
                           "Parsing OK",
                           "Looking for Signature certificate",
                           "Token Label = Kelvane eID (Signature PIN)",
                           "Parsing 2 certificates found on signature slot.",
                           "Parsing OK"};
    // Compares the last ten lines, whatever was logged before them. With 13 lines the first 3 are
    // skipped; with 7, min gives 7 and the range starts at begin, so a short log fails the
    // comparison instead of putting the iterator before the start.
    EXPECT_EQ(Lines(log.end() - std::min(log.size(), reading.size()), log.end()), reading);
    // The three certificates name the same holder and authority, so one set of values serves all
    // pages. The fields are taken by position: given name, surname, personal number, authority.
    for (CertificatePage page : {CertificatePage::Authentication, CertificatePage::Signature,
                                 CertificatePage::Ciphering}) {
        const CertificatePageView view = m_window.Page(page);
        EXPECT_EQ(view.fields[0]->GetValue().utf8_string(), kGivenName);
        EXPECT_EQ(view.fields[1]->GetValue().utf8_string(), kSurname);
        EXPECT_EQ(view.fields[2]->GetValue().utf8_string(), kPersonalNumber);
        EXPECT_EQ(view.fields[3]->GetValue().utf8_string(), kAuthority);
    }

    // The connection stands: connecting again reads nothing.
    m_window.ChooseTab(0);
    // The first tab was chosen just above so that the selection of tab 1 below can only come from
    // the new click; the mark comes after it, so lines from changing tabs would not count as a
    // reading.
    MarkLog();
    m_window.ClickConnect();
    EXPECT_EQ(NewLogMessages(), Lines{});
    EXPECT_EQ(m_window.MainNotebook()->GetSelection(), 1);
}

INSTANTIATE_TEST_SUITE_P(Readers, PcscReaderTest,
                         ::testing::Values(ReaderCase{"FirstReader", 0, 0},
                                           ReaderCase{"SecondReader", 1, 4}),
                         NameOfCase());

TEST_F(PcscCardTest, TheReaderChoiceOffersEveryReader)
{
    // The card is in the second reader while the first and the keypad reader are empty; the list
    // must not depend on where the card is.
    ASSERT_NO_FATAL_FAILURE(StartWithCardIn(1));
    std::vector<std::string> entries;

    wxTEST_DIALOG(m_window.ChooseMenu(ID_MENU_CARD_READER),
                  RunModal<MyReaderSelectionDlg>().Then([&](MyReaderSelectionDlg& dialog) {
                      // The combo box is found by its type among the dialog's direct children. Its
                      // strings are copied out while the dialog is open, for comparison after it
                      // has closed.
                      for (wxWindow* child : dialog.GetChildren())
                          if (auto* choice = dynamic_cast<wxComboBox*>(child))
                              for (unsigned int i = 0; i < choice->GetCount(); ++i)
                                  entries.push_back(choice->GetString(i).utf8_string());
                      // Ends the modal loop; until then ChooseMenu does not return and the test
                      // cannot go on.
                      dialog.EndModal(wxID_CANCEL);
                  }));

    // The order counts as well as the content: the entry for no preference first, spelt as the
    // program spells it, then the readers.
    EXPECT_EQ(entries, (std::vector<std::string>{"{No Prefered Reader}", ReaderName(0),
                                                 ReaderName(1), kKeypadReader}));
}

TEST_F(PcscCardTest, WithNoCardInAnyReaderConnectWarns)
{
    // No card is inserted before the start, unlike in the tests that go through StartWithCardIn.
    ASSERT_TRUE(StartKelvane());
    MarkLog();

    wxTEST_DIALOG(m_window.ClickConnect(), ExpectWarning("No smart card detected on your machine"));

    EXPECT_EQ(m_window.ConnectedSlot(), std::nullopt);
    EXPECT_EQ(m_window.StatusText(), "Not connected");
    EXPECT_EQ(NewLogMessages().back(), "No smart card detected on your machine");
}

// ---- PINs --------------------------------------------------------------------------------

struct PinCase
{
    const char* name;
    CertificatePage page;
    const char* pinName;
    const char* current;
    // Empty in the cases of a check, which sets no PIN.
    const char* newPin;
    // It is a prefix, completed by the tests: "pin1" gives the keys "pin1_value" and "pin1_tries".
    const char* stateKey; // the card's state line of this PIN
};

void PrintTo(const PinCase& c, std::ostream* out)
{
    *out << c.name;
}

class PcscPinChangeTest : public PcscCardTest, public ::testing::WithParamInterface<PinCase>
{
};

TEST_P(PcscPinChangeTest, AfterOneWrongTryTheCardTakesTheNewPin)
{
    const PinCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Connect(0));
    // The wording is the program's own, "your entered" included; the retry question is compared
    // with it, so it must not be tidied here alone.
    const std::string question = std::string("The current ") + c.pinName +
                                 " your entered is incorrect.\nDo you want to retry?";
    std::string firstTries;
    std::string secondTries;

    // The dialogs are listed in the order they must appear. Yes to the retry question brings the
    // PIN dialog back, so a single click on the change button leads through all four. The wrong
    // PIN has eight digits and so differs from both 1234 and 123456.
    pin_flow::WithDialogs(
        [&] { m_window.Click(m_window.Page(c.page).buttons[1]); },
        {pin_flow::TypeAndConfirm(Operation::Change, "99999999", c.newPin, &firstTries),
         pin_flow::ExpectRetryQuestion(question, wxID_YES),
         pin_flow::TypeAndConfirm(Operation::Change, c.current, c.newPin, &secondTries),
         Expect(ExpectInformation(std::string(c.pinName) + " has been changed successfully"))});

    // OpenSC reports no low count after one wrong try: the dialog says what the card's
    // module says.
    EXPECT_EQ(firstTries, std::string(c.pinName) + " Tries Left = 3");
    // This dialog opened after the wrong try, when the card itself had 2 left.
    EXPECT_EQ(secondTries, std::string(c.pinName) + " Tries Left = 3");
    const std::string pin = c.stateKey;
    const auto card = CardState();
    EXPECT_EQ(card.at(pin + "_value"), c.newPin);
    // The accepted change filled the counter again: 3, down to 2 at the wrong PIN, back to 3.
    EXPECT_EQ(card.at(pin + "_tries"), "3");
}

INSTANTIATE_TEST_SUITE_P(Pins, PcscPinChangeTest,
                         ::testing::Values(PinCase{"Pin1", CertificatePage::Authentication, "PIN1",
                                                   kPin1, "4321", "pin1"},
                                           PinCase{"Pin2", CertificatePage::Signature, "PIN2",
                                                   kPin2, "654321", "pin2"}),
                         NameOfCase());

class PcscPinCheckTest : public PcscCardTest, public ::testing::WithParamInterface<PinCase>
{
};

// A check from the keyboard: the wrong PIN costs the card one try, the right one fills its
// counter again, and nothing else on the card changes. OpenSC tells no count before the last
// try, so the box tells none either.
TEST_P(PcscPinCheckTest, AWrongPinCostsTheCardATryAndTheRightOneFillsItAgain)
{
    const PinCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Connect(0));
    const std::string pin = c.pinName;
    const std::string triesKey = std::string(c.stateKey) + "_tries";
    std::string triesAtTheWrongBox;
    std::string triesAtTheRightBox;

    // Two separate runs, since a wrong PIN in a check ends with an error box and offers no retry.
    // The card's counter is read in the box's callback, before the second check can fill it again.
    pin_flow::WithDialogs(
        [&] {
            m_window.Click(m_window.Page(c.page).buttons[pin_flow::PageButtonOf(Operation::Check)]);
        },
        {pin_flow::TypeAndConfirm(Operation::Check, "99999999", ""),
         Expect(ExpectError("The " + pin + " you entered is not correct.",
                            [&] { triesAtTheWrongBox = CardState()[triesKey]; }))});
    pin_flow::WithDialogs(
        [&] {
            m_window.Click(m_window.Page(c.page).buttons[pin_flow::PageButtonOf(Operation::Check)]);
        },
        {pin_flow::TypeAndConfirm(Operation::Check, c.current, ""),
         Expect(ExpectInformation(pin + " is correct",
                                  [&] { triesAtTheRightBox = CardState()[triesKey]; }))});

    // One wrong PIN takes the count from 3 to 2 and the right one puts it back to 3. Looking only
    // at the end would not show that the card had been asked the first time.
    EXPECT_EQ(triesAtTheWrongBox, "2");
    EXPECT_EQ(triesAtTheRightBox, "3");
    // The whole list is compared, so any further line logged since Connect would fail the test.
    EXPECT_EQ(NewLogMessages(),
              (Lines{"Check of " + pin + " requested", "The " + pin + " entered is not correct",
                     "Check of " + pin + " requested", pin + " is correct"}));
    EXPECT_EQ(m_window.PinStateLine(c.page)->GetLabel().utf8_string(), pin + " is not blocked");
    const auto card = CardState();
    EXPECT_EQ(card.at(std::string(c.stateKey) + "_value"), c.current);
    EXPECT_EQ(card.at(triesKey), "3");
}

INSTANTIATE_TEST_SUITE_P(
    Pins, PcscPinCheckTest,
    ::testing::Values(PinCase{"Pin1", CertificatePage::Authentication, "PIN1", kPin1, "", "pin1"},
                      PinCase{"Pin2", CertificatePage::Signature, "PIN2", kPin2, "", "pin2"}),
    NameOfCase());

TEST_F(PcscCardTest, ThreeWrongPinsBlockItAndTheTriesFollowTheCard)
{
    ASSERT_NO_FATAL_FAILURE(Connect(0));
    const std::string question =
        "The current PIN1 your entered is incorrect.\nDo you want to retry?";
    // Sized beforehand because the dialogs write through pointers to its elements; growing the
    // vector afterwards could move the strings and leave those pointers dangling. The card's
    // counts below are appended through a reference to the vector itself, so that one may grow.
    std::vector<std::string> tries(3);
    std::vector<std::string> cardTries;

    pin_flow::WithDialogs(
        [&] { m_window.Click(m_window.Page(CertificatePage::Authentication).buttons[1]); },
        {pin_flow::TypeAndConfirm(Operation::Change, "9999", "4321", &tries[0]),
         pin_flow::ExpectRetryQuestion(question, wxID_YES,
                                       [&] { cardTries.push_back(CardState()["pin1_tries"]); }),
         pin_flow::TypeAndConfirm(Operation::Change, "9999", "4321", &tries[1]),
         pin_flow::ExpectRetryQuestion(question, wxID_YES,
                                       [&] { cardTries.push_back(CardState()["pin1_tries"]); }),
         pin_flow::TypeAndConfirm(Operation::Change, "9999", "4321", &tries[2]),
         pin_flow::ExpectRetryQuestion(question, wxID_YES,
                                       [&] { cardTries.push_back(CardState()["pin1_tries"]); }),
         Expect(ExpectError("PIN1 of the card is blocked"))});

    // Each text is read as its dialog opens, before the PIN is tried. The card then has 3, 2 and 1
    // left, but the module flags only the last try, so the middle dialog still says 3.
    EXPECT_EQ(tries, (std::vector<std::string>{"PIN1 Tries Left = 3", "PIN1 Tries Left = 3",
                                               "PIN1 Tries Left = 1"}));
    // Read at the question after each try, hence one lower than before it: 2, 1, 0. Yes to the
    // third question leads to the blocked error and not to a fourth PIN dialog.
    EXPECT_EQ(cardTries, (std::vector<std::string>{"2", "1", "0"}));
    EXPECT_EQ(NewLogMessages().back(), "PIN1 of the card is blocked");
}

TEST_F(PcscCardTest, AWrongPukIsAskedAboutThenTheRightOneUnblocksWithAFullCounter)
{
    ASSERT_NO_FATAL_FAILURE(Connect(0));
    // PIN1 is blocked through the module directly, past the window, so no dialogs are needed. Slot
    // 0 is the PIN1 slot of the first reader, the one Connect(0) uses.
    for (int wrong = 0; wrong < 3; ++wrong)
        pin_flow::TokenAnswerToLogin(m_window.Module(), 0, CKU_USER, "9999");
    // The rest means nothing unless PIN1 is really blocked, so the test stops here if the count is
    // not 0.
    ASSERT_EQ(CardState().at("pin1_tries"), "0") << "PIN1 was not blocked for the test";
    std::string firstTries;
    std::string pukTriesWhileAsked;

    pin_flow::WithDialogs(
        [&] { m_window.Click(m_window.Page(CertificatePage::Authentication).buttons[2]); },
        {pin_flow::TypeAndConfirm(Operation::Unblock, "87654321", "4321", &firstTries),
         pin_flow::ExpectRetryQuestion("The PUK your entered is incorrect.\nDo you want to retry?",
                                       wxID_YES,
                                       [&] { pukTriesWhileAsked = CardState()["puk_tries"]; }),
         pin_flow::TypeAndConfirm(Operation::Unblock, kPuk, "4321"),
         Expect(ExpectInformation("PIN1 has been unblocked successfully"))});

    EXPECT_EQ(firstTries, "PUK Tries Left = 3");
    // Noted while the question is open, as the right PUK afterwards fills this counter again: 3,
    // then 2, then 3 at the end.
    EXPECT_EQ(pukTriesWhileAsked, "2");
    const auto card = CardState();
    EXPECT_EQ(card.at("pin1_value"), "4321");
    EXPECT_EQ(card.at("pin1_tries"), "3");
    EXPECT_EQ(card.at("puk_tries"), "3");
    // A real login with the new PIN shows that the card accepts it, beyond the value in its state.
    // CKR_OK is cast so that both sides of the comparison have the type CK_RV.
    EXPECT_EQ(pin_flow::TokenAnswerToLogin(m_window.Module(), 0, CKU_USER, "4321"),
              static_cast<CK_RV>(CKR_OK));
}

// OpenSC still opens a session in the emptied slot; the card's absence shows at the login.
TEST_F(PcscCardTest, ACardTakenOutBeforeAPinChangeIsToldAndLeftAlone)
{
    ASSERT_NO_FATAL_FAILURE(Connect(0));
    // Taken out after the connection, so the window still shows the card and its change button can
    // be pressed.
    TakeCardOut();

    pin_flow::WithDialogs(
        [&] { m_window.Click(m_window.Page(CertificatePage::Authentication).buttons[1]); },
        {pin_flow::TypeAndConfirm(Operation::Change, kPin1, "4321"),
         Expect(ExpectError(
             "Error \"CKR_DEVICE_REMOVED\" while authenticating to the card\nThe card could not be "
             "reached; it may have been taken out. PIN1 was left as it was. Put the card in the "
             "reader, press \"Connect to a card reader\" and try again."))});

    // The error box alone does not end the story: a new connection attempt must find no card and
    // drop the old slot, or the window would go on showing a card that is gone.
    wxTEST_DIALOG(m_window.ClickConnect(), ExpectWarning("No smart card detected on your machine"));
    EXPECT_EQ(m_window.ConnectedSlot(), std::nullopt);
    EXPECT_EQ(m_window.StatusText(), "Not connected");
    // The bench can tell the card's state while it is out of the reader; the PIN is still the old
    // one.
    EXPECT_EQ(CardState().at("pin1_value"), kPin1);
}

// ---- Export ------------------------------------------------------------------------------

struct ExportCase
{
    const char* name;
    CertificatePage page;
    // Used twice: in the title of the save dialog and as the file's name, so "signature" is saved
    // as signature.cer in the test's home folder.
    const char* kind;
    const char* cardFile; // the certificate as the card was personalised with it
};

void PrintTo(const ExportCase& c, std::ostream* out)
{
    *out << c.name;
}

class PcscExportTest : public PcscCardTest, public ::testing::WithParamInterface<ExportCase>
{
};

TEST_P(PcscExportTest, WritesTheBytesTheCardHolds)
{
    const ExportCase& c = GetParam();
    // The second reader is used, where the card's slots start at 4, so an export that took slot 0
    // for granted would fail.
    ASSERT_NO_FATAL_FAILURE(Connect(1));
    const std::string path = Home() + "/" + c.kind + ".cer";

    wxTEST_DIALOG(
        m_window.Click(m_window.Page(c.page).buttons[0]),
        ExpectSaveFile(std::string("Please choose where to save the ") + c.kind + " certificate",
                       kWildcard, path));

    const std::string onCard = ReadFileBytes(BenchFile(c.cardFile));
    // Two empty strings are equal, so without this a reference file that could not be read might
    // let a failed export pass.
    ASSERT_FALSE(onCard.empty());
    EXPECT_EQ(ReadFileBytes(path), onCard);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PcscExportTest,
    ::testing::Values(
        ExportCase{"Authentication", CertificatePage::Authentication, "authentication", "auth.der"},
        ExportCase{"Signature", CertificatePage::Signature, "signature", "sign.der"},
        ExportCase{"Ciphering", CertificatePage::Ciphering, "ciphering", "cipher.der"}),
    NameOfCase());

// ---- What the page says of the PINs, and the help desk's report ------------------------

std::string TriesLine(CertificatePage page)
{
    // The label is looked up anew at each call, so the text is the one shown at that moment. The
    // access object is made here because the function stands outside the fixture.
    return MainWindowTestAccess().PinStateLine(page)->GetLabel().utf8_string();
}

// OpenSC tells the last try and the block, never a low count: the line follows the card's
// own counter after each operation, as far as the module lets it.
TEST_F(PcscCardTest, TheTriesLineFollowsTheCardAfterEachOperation)
{
    ASSERT_NO_FATAL_FAILURE(Connect(0));
    EXPECT_EQ(TriesLine(CertificatePage::Authentication), "PIN1 is not blocked");
    const std::string question =
        "The current PIN1 your entered is incorrect.\nDo you want to retry?";

    // Two wrong PINs, then No to the second question: 3 less 2 leaves 1, which is the first count
    // below 3 that the module tells.
    pin_flow::WithDialogs(
        [&] { m_window.Click(m_window.Page(CertificatePage::Authentication).buttons[1]); },
        {pin_flow::TypeAndConfirm(Operation::Change, "9999", "4321"),
         pin_flow::ExpectRetryQuestion(question, wxID_YES),
         pin_flow::TypeAndConfirm(Operation::Change, "9999", "4321"),
         pin_flow::ExpectRetryQuestion(question, wxID_NO)});
    ASSERT_EQ(CardState().at("pin1_tries"), "1");
    EXPECT_EQ(TriesLine(CertificatePage::Authentication), "PIN1: last try");
    // Authentication and ciphering share PIN1, so an operation on one page must change the line on
    // both. The signature page has PIN2 and must stay as it was.
    EXPECT_EQ(TriesLine(CertificatePage::Ciphering), "PIN1: last try");
    EXPECT_EQ(TriesLine(CertificatePage::Signature), "PIN2 is not blocked");

    // The last try is spent from the ciphering page and the result is read on the authentication
    // page, which shows that the line follows the PIN and not the page used.
    pin_flow::WithDialogs(
        [&] { m_window.Click(m_window.Page(CertificatePage::Ciphering).buttons[1]); },
        {pin_flow::TypeAndConfirm(Operation::Change, "9999", "4321"),
         pin_flow::ExpectRetryQuestion(question, wxID_NO)});
    ASSERT_EQ(CardState().at("pin1_tries"), "0");
    EXPECT_EQ(TriesLine(CertificatePage::Authentication),
              "PIN1 is blocked: unblock it with the PUK");

    pin_flow::WithDialogs(
        [&] { m_window.Click(m_window.Page(CertificatePage::Authentication).buttons[2]); },
        {pin_flow::TypeAndConfirm(Operation::Unblock, kPuk, "4321"),
         Expect(ExpectInformation("PIN1 has been unblocked successfully"))});
    ASSERT_EQ(CardState().at("pin1_tries"), "3");
    EXPECT_EQ(TriesLine(CertificatePage::Authentication), "PIN1 is not blocked");
    EXPECT_EQ(TriesLine(CertificatePage::Ciphering), "PIN1 is not blocked");
}

// OpenSC's words for the module and the card, every reader, and no secret: not even PIN1 as
// the holder typed and set it just before asking for the report.
TEST_F(PcscCardTest, TheReportTellsOpenScAndTheCardWithoutASecret)
{
    ASSERT_NO_FATAL_FAILURE(Connect(1));
    // These digits occur in none of the card's other values listed below, so finding them in the
    // report can only mean the PIN just set. The old PIN1, 1234, is also part of PIN2, the PUK and
    // the personal number.
    const char newPin1[] = "97531";
    pin_flow::WithDialogs(
        [&] { m_window.Click(m_window.Page(CertificatePage::Authentication).buttons[1]); },
        {pin_flow::TypeAndConfirm(Operation::Change, kPin1, newPin1),
         Expect(ExpectInformation("PIN1 has been changed successfully"))});
    // Makes sure the new PIN was really set; otherwise its absence from the report would prove
    // nothing.
    ASSERT_EQ(CardState().at("pin1_value"), newPin1);
    const std::string report = ReportFromHelpMenu();

    // The newline added to each text makes it match only at the end of a line, so a longer reader
    // name or label does not count. The leading spaces are part of the report's layout and are
    // compared too.
    for (const std::string& line :
         {std::string("Loads: yes"), std::string("  Description: ") + ReaderName(1),
          std::string("  Token label: Kelvane eID (Authentication PIN)"),
          std::string("  Token label: Kelvane eID (Signature PIN)"),
          std::string("  Certificate: authentication"), std::string("  Certificate: signature"),
          std::string("  Certificate: ciphering"),
          std::string("    Holder: ") + kGivenName + " " + kSurname,
          std::string("    Issuer: ") + kAuthority})
        EXPECT_NE(report.find(line + "\n"), std::string::npos) << "no line \"" << line << "\" in:\n"
                                                               << report;
    // Here the newline comes first, to tie the match to the start of a line, and the end is left
    // open because more text may follow the name.
    EXPECT_NE(report.find("\nManufacturer: OpenSC"), std::string::npos) << report;
    // Every reader is listed, the empty ones as such.
    EXPECT_NE(report.find("  Description: " + ReaderName(0) + "\n"), std::string::npos) << report;
    EXPECT_NE(report.find(std::string("  Description: ") + kKeypadReader + "\n"), std::string::npos)
        << report;
    // The personal number is searched whole and also without its "PNOLV-" prefix, so that a report
    // with just the digits is caught. The empty list means that none of the values was found.
    EXPECT_EQ(SecretsIn(report, {kPin1, newPin1, kPin2, kPuk, kPersonalNumber, "010190-12345",
                                 "2025030100000001"}),
              Lines{})
        << report;
}

} // namespace
