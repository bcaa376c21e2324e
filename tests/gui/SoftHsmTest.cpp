// Kelvane on a real third-party module: SoftHSM2, with a token that each test builds in a
// private configuration (fixtures/MakeSoftHsmToken.cpp). Unlike the simulated card, SoftHSM2
// shows its token alone in a slot of its own, with an id of its own choosing, keeps a free
// uninitialised token beside it, reports no slot events and never locks a PIN; the program
// must read the token, change its PIN and export its certificates all the same.

#include <cstdio>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "CardReadingLog.h"
#include "CaseName.h"
#include "DiagnosticsReportReading.h"
#include "DialogTesting.h"
#include "FileBytes.h"
#include "KelvaneAppTest.h"
#include "MainWindowAccess.h"
#include "PinFlowFixture.h"
#include "ScopedEnvironment.h"
#include "gui/MyKelvaneFrame.h"
#include "tests/SkipUnlessCi.h"
#include "tests/gui/fixtures/SoftHsmTokenContent.h"

namespace {

using Lines = std::vector<std::string>;
using pin_flow::Expect;
using pin_flow::Operation;

// Descriptions and patterns alternate between the bars, so this is two filters, the second taking
// either of two extensions. The export test hands it to ExpectSaveFile as the filter list to
// expect, so a change to the program's filters has to be made here too.
const char kWildcard[] =
    "DER binary certificate (*.cer)|*.cer|BASE-64 certificate (*.crt;*.pem)|*.crt;*.pem";

// The single quotes make the shell that popen starts take a path as one word, even with spaces in
// it.
std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

class SoftHsmTest : public KelvaneAppTest
{
protected:
    // The order matters. The token and its configuration must exist before the program starts, and
    // SoftHSM2 finds its configuration through SOFTHSM2_CONF when it is initialised, so the
    // variable has to be set before InitializePkcs11Module.
    void SetUp() override
    {
        KelvaneAppTest::SetUp();
        if (::access(KELVANE_SOFTHSM_MODULE, R_OK) != 0)
            KELVANE_SKIP_UNLESS_CI("SoftHSM2's module " KELVANE_SOFTHSM_MODULE " is not installed");
        m_tokenFolder = Home() + "/softhsm";
        // A failed ASSERT inside MakeToken only leaves MakeToken. The wrapper ends SetUp as well,
        // so the program is not started without a token.
        ASSERT_NO_FATAL_FAILURE(MakeToken());
        m_configuration.emplace("SOFTHSM2_CONF", (m_tokenFolder + "/softhsm2.conf").c_str());
        UseRecordedModule(KELVANE_SOFTHSM_MODULE);
        ASSERT_TRUE(StartKelvane());
        ASSERT_TRUE(Window().InitializePkcs11Module());
        // Marking last leaves the messages of starting up and initialising out of what
        // NewLogMessages gives the test.
        MarkLog();
    }

    // GoogleTest calls this even when SetUp was skipped or failed. The variable outlives the base
    // class's teardown, and when SetUp stopped before setting it, the reset of an empty optional
    // does nothing.
    void TearDown() override
    {
        KelvaneAppTest::TearDown();
        m_configuration.reset();
    }

    // ReaderName and TokenAnswerToLogin take the connected slot with value(), which throws when
    // there is none, so a test has to connect before using either.
    void Connect()
    {
        m_window.ClickConnect();
        ASSERT_NE(m_window.ConnectedSlot(), std::nullopt) << "the SoftHSM2 token was not read";
    }

    // The bytes of a certificate as the fixture stored it in the token.
    std::string StoredCertificate(const std::string& name) const
    {
        return ReadFileBytes(m_tokenFolder + "/" + name + ".der");
    }

    // SoftHSM2 names each slot's "reader" after the slot's id.
    std::string ReaderName() const
    {
        char name[64];
        // The id is written in lower-case hexadecimal without padding: slot 6699 gives "SoftHSM
        // slot ID 0x1a2b". Even a 64-bit id needs only 18 + 16 characters and the terminator, well
        // within the buffer.
        std::snprintf(name, sizeof name, "SoftHSM slot ID 0x%lx", m_window.ConnectedSlot().value());
        return name;
    }

    // Asks the token itself, through the module and slot the program is using, so a PIN change is
    // judged by the login's return code and not only by what the dialogs said.
    CK_RV TokenAnswerToLogin(const std::string& pin) const
    {
        return pin_flow::TokenAnswerToLogin(m_window.Module(), m_window.ConnectedSlot().value(),
                                            CKU_USER, pin);
    }

    MainWindowTestAccess m_window;
    std::string m_tokenFolder;

private:
    void MakeToken() const
    {
        // popen captures standard output alone. Joining standard error to it puts the maker's
        // complaints into the failure message below.
        const std::string command = Quoted(KELVANE_SOFTHSM_TOKEN_MAKER) + " " +
                                    Quoted(KELVANE_SOFTHSM_MODULE) + " " + Quoted(m_tokenFolder) +
                                    " 2>&1";
        FILE* maker = popen(command.c_str(), "r");
        ASSERT_NE(maker, nullptr) << "cannot start " << command;
        std::string output;
        char buffer[256];
        // Reading to the end before pclose lets the maker finish writing. A line longer than 255
        // characters arrives in pieces, which the appending joins again.
        while (std::fgets(buffer, sizeof buffer, maker))
            output += buffer;
        // pclose returns a wait status, not an exit code, hence the macros. popen succeeds once
        // the shell has started, so a missing maker is noticed only here, as the shell's exit code
        // 127.
        const int status = pclose(maker);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "the SoftHSM2 token was not made:\n"
            << output;
    }

    std::optional<ScopedEnvironment> m_configuration;
};

TEST_F(SoftHsmTest, ConnectingReadsTheLoneTokenAsTheCardsOneApplication)
{
    Connect();

    // The whole list is compared, so a missing, extra or reordered line fails. The four
    // certificates are the authentication, signature and ciphering ones and that of the issuing
    // authority.
    EXPECT_EQ(
        CardReadingLines(NewLogMessages()),
        (Lines{"Reading the content of a smart card",
               "Reading content of the card on reader \"" + ReaderName() + "\"",
               std::string("Token Label = ") + softhsm_token::kLabel,
               "The token is alone on its reader: all of its certificates are read as the "
               "card's one application",
               "Looking for Authentication/Ciphering certificate(s)",
               "Parsing 4 certificates found on authentication/ciphering slot.", "Parsing OK"}));
    EXPECT_EQ(m_window.StatusText().utf8_string(), "Connected to \"" + ReaderName() + "\"");
    EXPECT_EQ(m_window.MainNotebook()->GetSelection(), 1);
    // All three pages must show the same holder, the signature page too, although the log speaks
    // only of the authentication/ciphering slot.
    for (CertificatePage page : {CertificatePage::Authentication, CertificatePage::Signature,
                                 CertificatePage::Ciphering}) {
        const CertificatePageView view = m_window.Page(page);
        EXPECT_EQ(view.fields[0]->GetValue().utf8_string(), softhsm_token::kGivenName);
        EXPECT_EQ(view.fields[1]->GetValue().utf8_string(), softhsm_token::kSurname);
        EXPECT_EQ(view.fields[2]->GetValue().utf8_string(), softhsm_token::kPersonalNumber);
        EXPECT_EQ(view.fields[3]->GetValue().utf8_string(), softhsm_token::kAuthority);
        EXPECT_TRUE(view.buttons[1]->IsEnabled()) << "no PIN change from this page";
    }
}

TEST_F(SoftHsmTest, ConnectingAgainWithoutSlotEventsKeepsTheConnection)
{
    Connect();
    // Leaving the card's tab first gives the later check of the selection its meaning: only the
    // second click can have brought tab 1 back.
    m_window.ChooseTab(0);
    MarkLog();

    m_window.ClickConnect();

    // An empty log shows that the second click did not read the token again.
    EXPECT_EQ(NewLogMessages(), Lines{});
    EXPECT_EQ(m_window.MainNotebook()->GetSelection(), 1);
    EXPECT_EQ(m_window.StatusText().utf8_string(), "Connected to \"" + ReaderName() + "\"");
}

// The token has one PIN. PIN1's button and PIN2's both change it: it guards every
// certificate the token holds.
struct PinChangeCase
{
    const char* name;
    CertificatePage page;
    bool isPin2;
    const char* newPin;
    // The name the program uses in its log and dialogs, which differs by page although the PIN
    // behind it is the same.
    const char* pinName;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const PinChangeCase& c, std::ostream* out)
{
    *out << c.name;
}

// The fixture is already a GoogleTest test through its base, so only the parameter interface is
// added. TestWithParam would bring in a second Test base.
class SoftHsmPinChangeTest : public SoftHsmTest, public ::testing::WithParamInterface<PinChangeCase>
{
};

TEST_P(SoftHsmPinChangeTest, FromTheKeyboardChangesTheTokensPin)
{
    const PinChangeCase& c = GetParam();
    Connect();
    MarkLog();
    const std::string requested = std::string("Change of ") + c.pinName + " requested";
    const std::string changed = std::string(c.pinName) + " has been changed successfully";
    std::string tries;

    // The click opens modal dialogs, so their answers are handed over beforehand, in the order of
    // appearance. The check inside the last one runs while the box is showing: only the request is
    // logged by then, and the success line follows once the box is closed.
    pin_flow::WithDialogs(
        [&] { m_window.Click(m_window.Page(c.page).buttons[1]); },
        {pin_flow::TypeAndConfirm(Operation::Change, softhsm_token::kUserPin, c.newPin, &tries),
         Expect(
             ExpectInformation(changed, [&] { EXPECT_EQ(NewLogMessages(), Lines{requested}); }))});

    EXPECT_EQ(tries, std::string(c.pinName) + " Tries Left = 3");
    EXPECT_EQ(NewLogMessages(), (Lines{requested, changed}));
    // The old PIN must be refused as well as the new one accepted; together they show that the PIN
    // was replaced.
    EXPECT_EQ(TokenAnswerToLogin(softhsm_token::kUserPin), static_cast<CK_RV>(CKR_PIN_INCORRECT));
    EXPECT_EQ(TokenAnswerToLogin(c.newPin), static_cast<CK_RV>(CKR_OK));
}

INSTANTIATE_TEST_SUITE_P(
    Pins, SoftHsmPinChangeTest,
    ::testing::Values(PinChangeCase{"Pin1", CertificatePage::Authentication, false, "8642", "PIN1"},
                      PinChangeCase{"Pin2", CertificatePage::Signature, true, "864213", "PIN2"}),
    NameOfCase());

TEST_F(SoftHsmTest, WrongPinsAreRefusedWithoutEverLockingTheToken)
{
    Connect();
    MarkLog();
    const std::string wrong = "999999";
    const std::string question =
        "The current PIN1 your entered is incorrect.\nDo you want to retry?";
    // Sized in advance because the dialogs below keep pointers to its elements. Growing the vector
    // afterwards could move them.
    std::vector<std::string> tries(5);

    // Four wrong entries, each followed by a retry, go one beyond the three tries first shown. The
    // fifth entry gives the right PIN and must still succeed.
    pin_flow::WithDialogs(
        [&] { m_window.Click(m_window.Page(CertificatePage::Authentication).buttons[1]); },
        {pin_flow::TypeAndConfirm(Operation::Change, wrong, "8642", &tries[0]),
         pin_flow::ExpectRetryQuestion(question, wxID_YES),
         pin_flow::TypeAndConfirm(Operation::Change, wrong, "8642", &tries[1]),
         pin_flow::ExpectRetryQuestion(question, wxID_YES),
         pin_flow::TypeAndConfirm(Operation::Change, wrong, "8642", &tries[2]),
         pin_flow::ExpectRetryQuestion(question, wxID_YES),
         pin_flow::TypeAndConfirm(Operation::Change, wrong, "8642", &tries[3]),
         pin_flow::ExpectRetryQuestion(question, wxID_YES),
         pin_flow::TypeAndConfirm(Operation::Change, softhsm_token::kUserPin, "8642", &tries[4]),
         Expect(ExpectInformation("PIN1 has been changed successfully"))});

    // SoftHSM2 says only that the count is low, however many tries went wrong; the dialog
    // shows what the token says.
    EXPECT_EQ(tries, (std::vector<std::string>{"PIN1 Tries Left = 3", "PIN1 Tries Left = 2",
                                               "PIN1 Tries Left = 2", "PIN1 Tries Left = 2",
                                               "PIN1 Tries Left = 2"}));
    // The new PIN logs in, so the four refusals neither locked the token nor stopped the change.
    EXPECT_EQ(TokenAnswerToLogin("8642"), static_cast<CK_RV>(CKR_OK));
}

struct ExportCase
{
    const char* name;
    CertificatePage page;
    // Serves in the dialog's title, the log line, the exported file's name and the name of the
    // fixture's .der file, so it must match all of them.
    const char* kind;
};

void PrintTo(const ExportCase& c, std::ostream* out)
{
    *out << c.name;
}

class SoftHsmExportTest : public SoftHsmTest, public ::testing::WithParamInterface<ExportCase>
{
};

TEST_P(SoftHsmExportTest, WritesTheBytesTheTokenHolds)
{
    const ExportCase& c = GetParam();
    Connect();
    const std::string path = Home() + "/" + c.kind + ".cer";
    // Marked after connecting, so that only the messages of the export are compared.
    MarkLog();

    wxTEST_DIALOG(
        m_window.Click(m_window.Page(c.page).buttons[0]),
        ExpectSaveFile(std::string("Please choose where to save the ") + c.kind + " certificate",
                       kWildcard, path));

    EXPECT_EQ(NewLogMessages(),
              (Lines{std::string("Exporting ") + c.kind +
                         " certificate in DER binary encoding to file \"" + path + "\"",
                     "Certificate exported successfully"}));
    const std::string stored = StoredCertificate(c.kind);
    // Two empty results would compare equal, so the stored bytes must be there before the
    // comparison means anything.
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(ReadFileBytes(path), stored);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, SoftHsmExportTest,
    ::testing::Values(ExportCase{"Authentication", CertificatePage::Authentication,
                                 "authentication"},
                      ExportCase{"Signature", CertificatePage::Signature, "signature"},
                      ExportCase{"Ciphering", CertificatePage::Ciphering, "ciphering"}),
    NameOfCase());

// ---- The help desk's report --------------------------------------------------------------

// The token is reported alone with its module's own words, its certificates by kind, and
// nothing that would let anyone log in or tell the holder or the token apart by number: the
// personal number in the token's label is withheld, and the PIN the holder changed before
// asking shows neither as typed nor as set.
TEST_F(SoftHsmTest, TheReportTellsTheModuleAndTheTokenWithoutASecret)
{
    // Stops the test if no token was read, since the slot is taken with value() further down.
    ASSERT_NO_FATAL_FAILURE(Connect());
    const char newPin[] = "97531";
    pin_flow::WithDialogs(
        [&] { m_window.Click(m_window.Page(CertificatePage::Authentication).buttons[1]); },
        {pin_flow::TypeAndConfirm(Operation::Change, softhsm_token::kUserPin, newPin),
         Expect(ExpectInformation("PIN1 has been changed successfully"))});
    CK_TOKEN_INFO token{};
    ASSERT_EQ(m_window.Module()->C_GetTokenInfo(m_window.ConnectedSlot().value(), &token),
              static_cast<CK_RV>(CKR_OK));
    // PKCS#11 gives the serial number as a fixed-width field padded with blanks and without a
    // terminator, so the length comes from the field's size.
    std::string serial(reinterpret_cast<const char*>(token.serialNumber),
                       sizeof token.serialNumber);
    // Trimmed, the serial is found in the report even where its padding is not printed. For a
    // field of blanks alone, npos + 1 wraps to 0 and the string becomes empty, which the next
    // check refuses.
    serial.erase(serial.find_last_not_of(' ') + 1);
    // A very short serial could turn up in the report by chance, and an empty one is found in any
    // text.
    ASSERT_GE(serial.size(), 6u);

    const std::string report = ReportFromHelpMenu();

    // The newline added to each expected text ties it to the end of a line: "Loads: yes" followed
    // by more words would not match.
    for (const std::string& line :
         {std::string("Loads: yes"), std::string("Manufacturer: SoftHSM"),
          std::string("  Token label: Ābolkalne [withheld]"), std::string("  Pinpad: no"),
          std::string("  Certificate: authentication"), std::string("  Certificate: signature"),
          std::string("  Certificate: ciphering"),
          std::string("  Certificate: issuing authority (CA)"),
          std::string("    Holder: ") + softhsm_token::kGivenName + " " + softhsm_token::kSurname,
          std::string("    Issuer: ") + softhsm_token::kAuthority,
          std::string("    Valid to: 2030-02-28 23:59:59 UTC")})
        EXPECT_NE(report.find(line + "\n"), std::string::npos) << "no line \"" << line << "\" in:\n"
                                                               << report;
    // SoftHSM2 keeps a free token beside the holder's.
    EXPECT_NE(report.find("\nSlot 2\n"), std::string::npos) << report;
    EXPECT_EQ(SecretsIn(report, {softhsm_token::kUserPin, newPin, softhsm_token::kSoPin,
                                 softhsm_token::kPersonalNumber, "040790-20558", serial}),
              Lines{})
        << report;
}

} // namespace
