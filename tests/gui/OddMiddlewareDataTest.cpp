// Names, labels and values from a middleware that fills its fields to the last byte, puts
// control characters in them, or keeps a certificate's value to itself: the card is still
// read, and what reaches the screen and the log is one honest line.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DialogTesting.h"
#include "HolderCertificates.h"
#include "KelvaneAppTest.h"
#include "MainWindowAccess.h"
#include "SimulatedCard.h"
#include "gui/MyKelvaneFrame.h"
#include "sim-middleware/personalisation/DemoHolder.h"

namespace {

using personalisation::Base64Text;
using Lines = std::vector<std::string>;

// U+FFFD as UTF-8.
const std::string kReplacement = "\xEF\xBF\xBD";

int Count(const Lines& lines, const std::string& line)
{
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

// The slots of the sessions the module opened, in order.
std::vector<CK_SLOT_ID> SessionSlots()
{
    std::vector<CK_SLOT_ID> slots;
    for (const SimCallRecord& call : Journal())
        if (std::string(call.function) == "C_OpenSession" && call.result == CKR_OK)
            slots.push_back(call.slot);
    return slots;
}

std::string CertificateObject(const Der& der, const std::string& extraLines = "")
{
    return "[object]\nclass = certificate\nvalue = base64:" + Base64Text(der) + "\n" + extraLines;
}

// The holder's card with the PIN1 application's label as given (a state text value), and
// extra lines for its authentication certificate object.
std::string HolderCard(const std::string& pin1LabelValue,
                       const std::string& authenticationLines = "")
{
    const HolderCertificates& holder = LatvianHolder();
    return "[card]\n[token]\nlabel = " + pin1LabelValue + "\n" +
           CertificateObject(holder.authentication, authenticationLines) +
           CertificateObject(holder.ciphering) + "[token]\nlabel = eID (Signature PIN)\n" +
           CertificateObject(holder.signature);
}

class OddMiddlewareDataTest : public KelvaneAppTest
{
protected:
    void Start(const std::string& state)
    {
        LoadSimState(state);
        ASSERT_TRUE(StartKelvane());
        ASSERT_TRUE(Window().InitializePkcs11Module());
        sim_journal_clear();
        MarkLog();
    }

    MainWindowTestAccess WindowAccess() { return MainWindowTestAccess(Window()); }
};

TEST_F(OddMiddlewareDataTest, ControlCharactersInNamesNeitherBreakLinesNorReachTheScreen)
{
    // A line break and a terminal escape in the reader's name; in the label a line break
    // followed by what would pass for a log line of its own.
    const std::string reader = "Kestrava\nReader\x1B[2J";
    const std::string label = "Holder\r\nKelvane exited";
    Start("[reader]\nname = " + HexValue(reader) + "\n" + HolderCard(HexValue(label)));

    WindowAccess().ClickConnect();

    const std::string shownReader = "Kestrava" + kReplacement + "Reader" + kReplacement + "[2J";
    const std::string shownLabel = "Holder" + kReplacement + kReplacement + "Kelvane exited";
    EXPECT_EQ(WindowAccess().ConnectedSlot(), sim_reader_first_slot(0));
    EXPECT_EQ(WindowAccess().StatusText().utf8_string(), "Connected to \"" + shownReader + "\"");
    const Lines log = NewLogMessages();
    EXPECT_EQ(Count(log, "Reading content of the card on reader \"" + shownReader + "\""), 1);
    EXPECT_EQ(Count(log, "Token Label = " + shownLabel), 1);
    EXPECT_EQ(Count(log, "Kelvane exited"), 0);
    for (const std::string& line : log)
        EXPECT_EQ(line.find_first_of("\r\x1B"), std::string::npos) << line;
}

TEST_F(OddMiddlewareDataTest, ALabelFillingAll32BytesStillEndsInTheSignatureSuffix)
{
    const std::string label = "Ilze Kalni\xC5\x86"
                              "a-Oz (Signature PIN)";
    ASSERT_EQ(label.size(), 32u);
    const HolderCertificates& holder = LatvianHolder();
    // The signature application comes first; the label fills its field, with no padding.
    Start("[reader]\nname = Kestrava Duo Reader 00 00\n" +
          CardStateText({label, {holder.signature}},
                        {"Ilze (Authentication PIN)", {holder.authentication, holder.ciphering}}));

    WindowAccess().ClickConnect();

    EXPECT_EQ(SessionSlots(),
              (std::vector<CK_SLOT_ID>{sim_reader_first_slot(0) + 1, sim_reader_first_slot(0)}));
    EXPECT_EQ(WindowAccess().ConnectedSlot(), sim_reader_first_slot(0));
    // The given slot is also the signature slot: its label is logged for both.
    EXPECT_EQ(Count(NewLogMessages(), "Token Label = " + label), 2);
    EXPECT_EQ(WindowAccess().Page(CertificatePage::Signature).fields[0]->GetValue(),
              wxString::FromUTF8("D\xC4\x81rta"));
}

TEST_F(OddMiddlewareDataTest, AReaderNameFillingAll64BytesIsShownWholeAndFoundAsPreferred)
{
    const std::string longName = "Kestrava Extended Desk Reader with Pinpad and Display Unit 00 00";
    ASSERT_EQ(longName.size(), 64u);
    WriteSettingsFile("PreferedReader=" + longName + "\n[Languages]\nSelected=60\n");
    // Two cards: only the preference tells which one to read.
    Start("[reader]\nname = Norvik Desk Reader 01 00\n" + HolderCardText() +
          "[reader]\nname = " + longName + "\n" + HolderCardText());

    WindowAccess().ClickConnect();

    EXPECT_EQ(WindowAccess().ConnectedSlot(), sim_reader_first_slot(1));
    EXPECT_EQ(WindowAccess().StatusText().utf8_string(), "Connected to \"" + longName + "\"");
    EXPECT_EQ(Count(LogMessages(), "Prefered reader = \"" + longName + "\""), 1);
}

TEST_F(OddMiddlewareDataTest, ACertificateValueKeptSensitiveIsReportedAndTheOthersShown)
{
    Start("[reader]\nname = Kestrava Duo Reader 00 00\n" +
          HolderCard("eID (Authentication PIN)", "sensitive = value\n"));

    wxTEST_DIALOG(WindowAccess().ClickConnect(),
                  ExpectError("Failed to read certificate from the card"));

    EXPECT_EQ(WindowAccess().ConnectedSlot(), sim_reader_first_slot(0));
    EXPECT_EQ(WindowAccess().Page(CertificatePage::Authentication).fields[0]->GetValue(), "");
    EXPECT_EQ(WindowAccess().Page(CertificatePage::Ciphering).fields[0]->GetValue(),
              wxString::FromUTF8("D\xC4\x81rta"));
    EXPECT_EQ(WindowAccess().Page(CertificatePage::Signature).fields[0]->GetValue(),
              wxString::FromUTF8("D\xC4\x81rta"));
    // Asked once for the length, which the module does not give; never for the bytes.
    const std::vector<SimCallRecord> journal = Journal();
    const auto refused = std::count_if(journal.begin(), journal.end(), [](const auto& call) {
        return std::string(call.function) == "C_GetAttributeValue" &&
               call.result == CKR_ATTRIBUTE_SENSITIVE;
    });
    EXPECT_EQ(refused, 1);
}

} // namespace
