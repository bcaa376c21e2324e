// Help > Diagnostics on the simulated card: the report's sections, no secret in it, what it
// says without a module, with a module that fails C_GetInfo and without a card, Copy and Save
// giving the same text, and a report that leaves the module as the card operations expect it.

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include "CaseName.h"
#include "DiagnosticsReportReading.h"
#include "FileBytes.h"
#include "FileModesHonoured.h"
#include "HolderCertificates.h"
#include "PinFlowFixture.h"
#include "card/ModulePath.h"
#include "sim-middleware/personalisation/DemoHolder.h"
#include "tests/SkipUnlessCi.h"

namespace pin_flow {
namespace {

using Lines = std::vector<std::string>;
using personalisation::Purpose;

// The simulated card's serial number, as its state gives it.
const char kCardSerial[] = "5A0C7E3B91D24F68";
// Has the same number that the connect log prints as "Personal Number", so a report that reused
// the certificate's subject data would be caught.
const char kPersonalNumber[] = "PNOLV-120389-10111";

// The number is listed both with and without its "PNOLV-" prefix, so that a report which drops the
// prefix and prints only the digits is still found out.
const std::vector<std::string> kSecrets = {kPin1,           kPin2,          kPuk,
                                           kPersonalNumber, "120389-10111", kCardSerial};

// Whether the report holds the line, whole.
bool Holds(const std::string& report, const std::string& line)
{
    return ("\n" + report).find("\n" + line + "\n") != std::string::npos;
}

class DiagnosticsReportTest : public PinFlowTest
{
};

TEST_F(DiagnosticsReportTest, TheReportOfTheHoldersCardHasEverySectionAndNoSecret)
{
    Connect(false, std::string("serial = ") + kCardSerial + "\n");
    const std::string report = ReportFromHelpMenu();

    for (const char* line : {
             "Kelvane diagnostics report",
             "Kelvane version: 1.2",
             "PKCS#11 module",
             "Loads: yes",
             "Cryptoki version: 2.20",
             "Slots",
             "Slot 1",
             "  Description: Kestrava Duo Reader 00 00",
             "  Flags: token present, removable device, hardware slot",
             "  Token label: Smilškalne (Authentication PIN)",
             "  Token label: Smilškalne (Signature PIN)",
             "  Pinpad: no",
             "  PIN: not blocked, no low count reported",
             "  PUK: not blocked, no low count reported",
             "  Certificate: authentication",
             "  Certificate: ciphering",
             "  Certificate: signature",
             "    Holder: Dārta Smilškalne",
             "    Issuer: Izdomātais eID Sertifikācijas Centrs",
             "    Valid from: 2024-01-15 09:30:00 UTC",
             "    Valid to: 2029-01-14 23:59:59 UTC",
         })
        EXPECT_TRUE(Holds(report, line)) << "no line \"" << line << "\" in:\n" << report;
    EXPECT_TRUE(Holds(report, std::string("Path: ") + kPkcs11ModulePath)) << report;
    for (const char* start : {"Display language: ", "System locale: ", "Desktop session: X11",
                              "Manufacturer: ", "Library description: ", "Library version: ",
                              "  Token manufacturer: ", "  Token model: ", "  Token flags: "})
        EXPECT_NE(report.find(std::string("\n") + start), std::string::npos)
            << "no line starting \"" << start << "\" in:\n"
            << report;

    EXPECT_EQ(SecretsIn(report, kSecrets), Lines{}) << report;
    // Nothing of the report goes to the activity log.
    EXPECT_EQ(NewLogMessages(), Lines{});
}

TEST_F(DiagnosticsReportTest, APinRunningLowShowsInTheTokensWords)
{
    Connect();
    // The counts change after the connect, so the report has to read the tokens' state when it is
    // asked for. A count of 1 is worded "last try", a count of 2 "2 tries left".
    ASSERT_EQ(sim_set_pin(Pin2Slot(), SIM_USER_PIN, nullptr, 1), 0);
    ASSERT_EQ(sim_set_pin(Pin1Slot(), SIM_PUK, nullptr, 2), 0);
    const std::string report = ReportFromHelpMenu();

    EXPECT_TRUE(Holds(report, "  PIN: last try")) << report;
    EXPECT_TRUE(Holds(report, "  PUK: 2 tries left")) << report;
    EXPECT_NE(report.find("PIN final try"), std::string::npos) << report;
    EXPECT_NE(report.find("PUK count low"), std::string::npos) << report;
}

// ---- What the report withholds ----------------------------------------------------------

// The card's serial number and the holder's personal number never show, wherever the middleware
// puts them: in the reader's name, a token's label or a certificate's names. Each is replaced
// by "[withheld]", the personal number with or without the kind and country before it
// ("PNOLV-"); a number too short to stand out is not searched for, as it would cut into the
// report's versions and dates. The holder changes PIN1 before asking for the report: neither
// PIN typed shows.
struct WithholdingCase
{
    const char* name;
    const char* readerName;
    const char* serial;
    const char* pin1Label;
    const char* pin2Label;
    // The holder certificates' common names; empty: the card's own.
    const char* holderName;
    const char* issuerName;
    // Lines the report holds, exactly.
    Lines shown;
    // Texts the report holds nowhere, besides the PINs.
    Lines withheld;
};

void PrintTo(const WithholdingCase& c, std::ostream* out)
{
    *out << c.name;
}

const char kNewPin1[] = "97531";

const WithholdingCase kWithholdingCases[] = {
    {"TheSerialInTheReaderNameAndTheLabels",
     "Kestrava Reader 5A0C7E3B91D24F68",
     kCardSerial,
     "Smilškalne 5A0C7E3B91D24F68",
     "5A0C7E3B91D24F68 (Signature PIN)",
     "",
     "",
     {"  Description: Kestrava Reader [withheld]", "  Token label: Smilškalne [withheld]",
      "  Token label: [withheld] (Signature PIN)"},
     {kCardSerial}},
    {"ThePersonalNumberInTheReaderNameAndTheLabels",
     "Reader of PNOLV-120389-10111",
     kCardSerial,
     "Smilškalne 120389-10111",
     "120389-10111 (Signature PIN)",
     "",
     "",
     {"  Description: Reader of [withheld]", "  Token label: Smilškalne [withheld]",
      "  Token label: [withheld] (Signature PIN)"},
     {kPersonalNumber, "120389-10111"}},
    {"ThePersonalNumberInTheCertificateNames",
     kReaderName,
     kCardSerial,
     "Smilškalne (Authentication PIN)",
     "Smilškalne (Signature PIN)",
     "Dārta Smilškalne PNOLV-120389-10111",
     "Izdomātais Centrs for 120389-10111",
     {"    Holder: Dārta Smilškalne [withheld]", "    Issuer: Izdomātais Centrs for [withheld]"},
     {kPersonalNumber, "120389-10111"}},
    {"AShortSerialCutsIntoNothing",
     kReaderName,
     "20",
     "Smilškalne (Authentication PIN)",
     "Smilškalne (Signature PIN)",
     "",
     "",
     {"Cryptoki version: 2.20", "  Description: Kestrava Duo Reader 00 00",
      "    Valid from: 2024-01-15 09:30:00 UTC", "    Valid to: 2029-01-14 23:59:59 UTC"},
     {"[withheld]"}},
};

class ReportWithholdingTest : public PinFlowTest,
                              public ::testing::WithParamInterface<WithholdingCase>
{
protected:
    // One of the holder's certificates, under the case's names.
    static Der HolderCertificate(Purpose purpose)
    {
        personalisation::CertificateRequest wanted = personalisation::DemoHolderRequest(purpose);
        if (*GetParam().holderName)
            wanted.commonName = GetParam().holderName;
        if (*GetParam().issuerName)
            wanted.issuerCommonName = GetParam().issuerName;
        return personalisation::MakeCertificate(wanted);
    }
};

TEST_P(ReportWithholdingTest, NoNumberOfTheCardOrTheHolderShows)
{
    const WithholdingCase& c = GetParam();
    ConnectTo(ReaderStateText(
        c.readerName, CardStateText({c.pin1Label,
                                     {HolderCertificate(Purpose::SslClient),
                                      HolderCertificate(Purpose::SmimeEncryption)}},
                                    {c.pin2Label, {HolderCertificate(Purpose::SmimeSigning)}},
                                    std::string("serial = ") + c.serial + "\n")));
    WithDialogs([&] { Start(Operation::Change, false); },
                {TypeAndConfirm(Operation::Change, kPin1, kNewPin1),
                 Expect(ExpectInformation("PIN1 has been changed successfully"))});

    const std::string report = ReportFromHelpMenu();

    for (const std::string& line : c.shown)
        EXPECT_TRUE(Holds(report, line)) << "no line \"" << line << "\" in:\n" << report;
    Lines secrets = c.withheld;
    secrets.insert(secrets.end(), {kPin1, kNewPin1, kPin2, kPuk});
    EXPECT_EQ(SecretsIn(report, secrets), Lines{}) << report;
}

INSTANTIATE_TEST_SUITE_P(Places, ReportWithholdingTest, ::testing::ValuesIn(kWithholdingCases),
                         NameOfCase());

// Asked before any card operation, the report loads and initialises the module for itself
// and lets go of it: the connect that follows loads and initialises it as it always does.
TEST_F(DiagnosticsReportTest, AReportBeforeTheFirstConnectLeavesTheConnectAsItWas)
{
    LoadSimState(ReaderStateText(kReaderName, HolderCardText()));
    ASSERT_TRUE(StartKelvane());
    // Marked before the report is made: a line logged by the report would come first below and
    // push the connect's own lines out of place.
    MarkLog();
    const std::string report = ReportFromHelpMenu();
    ASSERT_TRUE(Holds(report, "Loads: yes")) << report;
    // One C_Finalize shows that the report undid its own initialisation. Had it not, the connect's
    // C_Initialize would be answered with CKR_CRYPTOKI_ALREADY_INITIALIZED.
    EXPECT_EQ(CallCount("C_Finalize"), 1);

    MainWindowTestAccess().ClickConnect();

    const Lines log = NewLogMessages();
    // Stops here when the log is too short, because at() would otherwise throw and hide what was
    // logged.
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log.at(0), std::string(kPkcs11ModulePath) + " loaded OK");
    EXPECT_EQ(log.at(1), "CCryptoki object created successfully");
    EXPECT_EQ(log.at(2), "PKCS#11 initialization OK");
    EXPECT_NE(MainWindowTestAccess().ConnectedSlot(), std::nullopt);
}

TEST_F(DiagnosticsReportTest, WithoutAModuleTheReportSaysSoAndTellsTheRest)
{
    RemoveModuleFile();
    // The dynamic linker hands out a library it has open under the same path without looking
    // at the file again.
    void* loaded = dlopen(kPkcs11ModulePath, RTLD_LAZY | RTLD_NOLOAD);
    if (loaded) {
        dlclose(loaded);
        KELVANE_SKIP_UNLESS_CI("the module path was opened earlier in this process; run this "
                               "test in a process of its own");
    }
    ASSERT_TRUE(StartKelvane());
    const std::string report = ReportFromHelpMenu();

    EXPECT_NE(report.find("\nLoads: no: "), std::string::npos) << report;
    EXPECT_TRUE(Holds(report, "No module: no module information, slot or token to report."))
        << report;
    EXPECT_TRUE(Holds(report, "Kelvane version: 1.2")) << report;
    EXPECT_NE(report.find("\nDesktop session: X11"), std::string::npos) << report;
    EXPECT_EQ(report.find("\nSlots\n"), std::string::npos) << report;
}

TEST_F(DiagnosticsReportTest, AFailingGetInfoIsToldAndTheSlotsStillFollow)
{
    Connect();
    // Set after Connect, so that the connect itself runs without the fault and only what follows
    // can meet it.
    ASSERT_EQ(sim_force_result("C_GetInfo", 1, CKR_FUNCTION_FAILED), 0) << sim_last_error();
    const std::string report = ReportFromHelpMenu();

    EXPECT_TRUE(Holds(report, "C_GetInfo: failed with CKR_FUNCTION_FAILED")) << report;
    EXPECT_EQ(report.find("Cryptoki version:"), std::string::npos) << report;
    EXPECT_TRUE(Holds(report, "  Token label: Smilškalne (Authentication PIN)")) << report;
}

// Under a call whose answer means the card or the card stack went away while the report was
// made, at the call's indent, what to do; under any other failing answer, nothing.
TEST_F(DiagnosticsReportTest, AnAnswerMeaningTheCardWentSaysWhatToDoUnderIt)
{
    Connect();
    ASSERT_EQ(sim_force_result("C_GetInfo", 1, CKR_HOST_MEMORY), 0) << sim_last_error();
    ASSERT_EQ(sim_force_result("C_GetTokenInfo", 1, CKR_DEVICE_REMOVED), 0) << sim_last_error();
    const std::string report = ReportFromHelpMenu();

    const std::string whatToDo =
        "The card or the card stack went away: put the card in the reader and make the report "
        "again.";
    EXPECT_NE(report.find("\nC_GetInfo: failed with CKR_HOST_MEMORY\n\nSlots\n"), std::string::npos)
        << report;
    EXPECT_NE(
        report.find("\n  C_GetTokenInfo: failed with CKR_DEVICE_REMOVED\n  " + whatToDo + "\n"),
        std::string::npos)
        << report;
    EXPECT_EQ(report.find(whatToDo), report.rfind(whatToDo)) << report;
}

TEST_F(DiagnosticsReportTest, WithoutACardTheReportSaysSo)
{
    // An empty card text leaves the reader in place without a card, so the slot must still be
    // described.
    LoadSimState(ReaderStateText(kReaderName, ""));
    ASSERT_TRUE(StartKelvane());
    const std::string report = ReportFromHelpMenu();

    EXPECT_TRUE(Holds(report, "  Description: Kestrava Duo Reader 00 00")) << report;
    EXPECT_TRUE(Holds(report, "  No token")) << report;
    EXPECT_TRUE(Holds(report, "No card: no slot holds a token.")) << report;
}

// What the help desk gets either way is the report itself, byte for byte.
TEST_F(DiagnosticsReportTest, SaveWritesWhatCopyPutsOnTheClipboard)
{
    Connect();
    const std::string path = Home() + "/report.txt";
    std::string shown;
    std::string copied;
    // The expected dialogs are met in order: the report's dialog first, then the file dialog that
    // its Save button opens while it is still running.
    wxTEST_DIALOG(
        MainWindowTestAccess().ChooseMenu(ID_MENU_DIAGNOSTICS),
        RunModal<MyDiagnosticsDlg>().Then([&](MyDiagnosticsDlg& dialog) {
            shown = TextFields(dialog).at(0)->GetValue().utf8_string();
            PressButton(*StandardButton(dialog, wxID_COPY));
            wxClipboardLocker clipboard;
            wxTextDataObject text;
            // If the clipboard gives no text, copied stays empty and the comparison with shown
            // fails.
            if (wxTheClipboard->GetData(text))
                copied = text.GetText().utf8_string();
            PressButton(*StandardButton(dialog, wxID_SAVE));
            PressButton(*StandardButton(dialog, wxID_CLOSE));
        }),
        ExpectSaveFile("Please choose where to save the report", "Text file (*.txt)|*.txt", path)
            .BelongingTo(ExpectedParent::RunningDialog));

    // Without this, an empty report and an empty clipboard would count as equal.
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(copied, shown);
    EXPECT_EQ(ReadFileBytes(path), shown);
}

// A file that cannot be written is refused whole: what was at the path stays as it was.
TEST_F(DiagnosticsReportTest, AReportThatCannotBeWrittenLeavesTheOldFile)
{
    Connect();
    const std::string folder = Home() + "/locked";
    std::filesystem::create_directory(folder);
    const std::string path = folder + "/report.txt";
    std::ofstream(path) << "an older report\n";
    // Without write permission on the folder no entry can be created, renamed or removed in it.
    // The old report has to be written before this, and its own mode is not touched.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::owner_exec);
    {
        // As the holder, whom the modes bind; root would write anyway.
        const FileModesHonoured asTheHolder;
        ASSERT_TRUE(asTheHolder.InEffect());
        wxTEST_DIALOG(MainWindowTestAccess().ChooseMenu(ID_MENU_DIAGNOSTICS),
                      RunModal<MyDiagnosticsDlg>().Then([&](MyDiagnosticsDlg& dialog) {
                          // The failed save must leave the dialog open: Close is pressed only
                          // after the error has been shown over it.
                          PressButton(*StandardButton(dialog, wxID_SAVE));
                          PressButton(*StandardButton(dialog, wxID_CLOSE));
                      }),
                      ExpectSaveFile("Please choose where to save the report",
                                     "Text file (*.txt)|*.txt", path)
                          .BelongingTo(ExpectedParent::RunningDialog),
                      ExpectError("The report could not be written to \"" + path +
                                  "\".\nPlease check disk permissions")
                          .OverRunningDialog());
    }
    // Gives the write permission back, without which the folder's contents could not be deleted
    // afterwards.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    EXPECT_EQ(ReadFileBytes(path), "an older report\n");
    // Only report.txt may be there: a partly written file left beside it would make the count 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              1);
}

} // namespace
} // namespace pin_flow
