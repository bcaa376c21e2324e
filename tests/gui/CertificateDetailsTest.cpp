// The Details button of each certificate page on the simulated card: the dialog names the
// page's certificate and shows it whole, with the numbers openssl reads from the same bytes;
// Copy puts exactly that text on the clipboard; the button and the dialog are reached and left
// from the keyboard; in Latvian the field names are Latvian and the values stay as they are.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/arrstr.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include "DialogInput.h"
#include "DialogTesting.h"
#include "GtkKeys.h"
#include "HolderCertificates.h"
#include "KelvaneAppTest.h"
#include "MainWindowAccess.h"
#include "RealModalLoop.h"
#include "SimulatedCard.h"
#include "gui/MyCertificateDetailsDlg.h"
#include "gui/MyKelvaneFrame.h"

namespace {

using Lines = std::vector<std::string>;

const char kReader[] = "Kestrava Duo Reader 00 00";
const char kEnglish[] = "[Languages]\nSelected=60\n";
const char kLatvian[] = "[Languages]\nSelected=127\n";

// What "openssl x509 <option>" writes after "key=" for the DER certificate.
std::string OpensslValue(const std::string& folder, const Der& der, const std::string& option)
{
    const std::string path = folder + "/shown.der";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(der.data()), static_cast<std::streamsize>(der.size()));
    FILE* pipe =
        popen(("openssl x509 -inform DER -noout -in '" + path + "' " + option).c_str(), "r");
    if (!pipe)
        return {};
    std::string output;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    pclose(pipe);
    const std::size_t equals = output.find('=');
    const std::size_t end = output.find('\n');
    return equals == std::string::npos ? output : output.substr(equals + 1, end - equals - 1);
}

bool HoldsLine(const std::string& text, const std::string& line)
{
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

// What the dialog showed, and what Copy left on the clipboard.
struct Shown
{
    std::string title;
    std::string certificate;
    std::string details;
    std::string copied;
    Lines buttons;
    // The longest line against the room the field shows it in.
    int widestLine = 0;
    int fieldWidth = 0;
};

class CertificateDetailsTest : public KelvaneAppTest
{
protected:
    void Start(const std::string& settings)
    {
        LoadSimState(ReaderStateText(kReader, HolderCardText()));
        WriteSettingsFile(settings);
        ASSERT_TRUE(StartKelvane());
        MainWindowTestAccess().ClickConnect();
        ASSERT_NE(MainWindowTestAccess().ConnectedSlot(), std::nullopt);
        MarkLog();
    }

    static wxButton* DetailsButton(CertificatePage page)
    {
        return MainWindowTestAccess().Page(page).buttons[3];
    }

    // Opens the page's details, reads them, presses Copy and then Close.
    Shown ShowDetails(CertificatePage page)
    {
        Shown shown;
        wxTEST_DIALOG(
            MainWindowTestAccess().Click(DetailsButton(page)),
            RunModal<MyCertificateDetailsDlg>().Then([&](MyCertificateDetailsDlg& dialog) {
                shown.title = dialog.GetTitle().utf8_string();
                for (wxWindow* child : dialog.GetChildren()) {
                    if (auto* label = dynamic_cast<wxStaticText*>(child);
                        label && label->IsShown() && shown.certificate.empty())
                        shown.certificate = label->GetLabel().utf8_string();
                    if (auto* button = dynamic_cast<wxButton*>(child))
                        shown.buttons.push_back(button->GetLabel().utf8_string());
                }
                const std::vector<wxTextCtrl*> fields = TextFields(dialog);
                EXPECT_EQ(fields.size(), 1u);
                EXPECT_FALSE(fields.at(0)->IsEditable());
                shown.details = fields.at(0)->GetValue().utf8_string();
                for (const wxString& line : wxSplit(fields.at(0)->GetValue(), '\n'))
                    shown.widestLine =
                        std::max(shown.widestLine, fields.at(0)->GetTextExtent(line).x);
                shown.fieldWidth = fields.at(0)->GetClientSize().x;
                PressButton(*StandardButton(dialog, wxID_COPY));
                {
                    wxClipboardLocker clipboard;
                    wxTextDataObject text;
                    if (wxTheClipboard->GetData(text))
                        shown.copied = text.GetText().utf8_string();
                }
                PressButton(*StandardButton(dialog, wxID_CLOSE));
            }));
        return shown;
    }
};

struct PageCase
{
    const char* name;
    CertificatePage page;
    const char* title;
    const char* keyUsage;
    const char* extendedKeyUsage;
    Der HolderCertificates::*der;
};

// The case's padding would otherwise be printed as raw bytes, which memcheck reports as read
// before being written.
void PrintTo(const PageCase& c, std::ostream* out)
{
    *out << c.name;
}

class CertificateDetailsPageTest : public CertificateDetailsTest,
                                   public testing::WithParamInterface<PageCase>
{
};

TEST_P(CertificateDetailsPageTest, ShowsThePagesCertificateWholeAndCopiesIt)
{
    const PageCase& c = GetParam();
    Start(kEnglish);
    const Shown shown = ShowDetails(c.page);
    const Der& der = LatvianHolder().*c.der;

    EXPECT_EQ(shown.title, "Certificate Details");
    EXPECT_EQ(shown.certificate, c.title);
    EXPECT_EQ(shown.buttons, (Lines{"&Copy", "Check &status", "C&lose"}));
    const std::string name = "    Common name (CN): Dārta Smilškalne\n"
                             "    Surname (SN): Smilškalne\n"
                             "    Given name (GN): Dārta\n"
                             "    Serial number (serialNumber): PNOLV-120389-10111\n";
    EXPECT_EQ(shown.details.substr(0, 8 + name.size()), "Subject\n" + name);
    for (const std::string& line :
         {std::string("Issuer"),
          std::string("    Common name (CN): Izdomātais eID Sertifikācijas Centrs"),
          "Serial number: " + OpensslValue(Home(), der, "-serial"),
          std::string("Valid from: 2024-01-15 09:30:00 UTC"),
          std::string("Valid to: 2029-01-14 23:59:59 UTC"), std::string("Key usage (critical)"),
          std::string("    ") + c.keyUsage, std::string("Extended key usage"),
          std::string("    ") + c.extendedKeyUsage, std::string("Certificate policies: none"),
          "SHA-256 fingerprint: " + OpensslValue(Home(), der, "-fingerprint -sha256"),
          "SHA-1 fingerprint: " + OpensslValue(Home(), der, "-fingerprint -sha1")})
        EXPECT_TRUE(HoldsLine(shown.details, line)) << "no line \"" << line << "\" in:\n"
                                                    << shown.details;
    EXPECT_EQ(shown.copied, shown.details);
    // Nothing to scroll to on a display of the usual size: the fingerprints show whole.
    EXPECT_LE(shown.widestLine, shown.fieldWidth);
    // Reading a certificate is nothing the log needs to keep.
    EXPECT_EQ(NewLogMessages(), Lines{});
}

INSTANTIATE_TEST_SUITE_P(
    Pages, CertificateDetailsPageTest,
    testing::Values(PageCase{"Authentication", CertificatePage::Authentication,
                             "Authentication Certificate", "Digital Signature",
                             "TLS Web Client Authentication", &HolderCertificates::authentication},
                    PageCase{"Signature", CertificatePage::Signature, "Signature Certificate",
                             "Digital Signature, Non Repudiation", "E-mail Protection",
                             &HolderCertificates::signature},
                    PageCase{"Ciphering", CertificatePage::Ciphering, "Ciphering Certificate",
                             "Key Encipherment, Data Encipherment", "E-mail Protection",
                             &HolderCertificates::ciphering}),
    [](const testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

TEST_F(CertificateDetailsTest, InLatvianTheFieldNamesAreLatvianAndTheValuesAsTheyAre)
{
    Start(kLatvian);
    const Shown shown = ShowDetails(CertificatePage::Signature);

    EXPECT_EQ(shown.title, "Sertifikāta detaļas");
    EXPECT_EQ(shown.certificate, "Paraksta sertifikāts");
    EXPECT_EQ(shown.buttons, (Lines{"&Kopēt", "Pārbaudīt &statusu", "&Aizvērt"}));
    for (const char* line :
         {"Subjekts", "    Vispārīgais vārds (CN): Dārta Smilškalne",
          "    Uzvārds (SN): Smilškalne", "Izdevējs", "Versija: 3",
          "Derīgs no: 2024-01-15 09:30:00 UTC", "Publiskās atslēgas algoritms: rsaEncryption",
          "Atslēgas lietojums (kritisks)", "    Digital Signature, Non Repudiation",
          "Sertifikāta politikas: nav"})
        EXPECT_TRUE(HoldsLine(shown.details, line)) << "no line \"" << line << "\" in:\n"
                                                    << shown.details;
    EXPECT_EQ(shown.copied, shown.details);
}

// The button comes after Export in the page's Tab order (KeyboardTest); Space on it opens the
// dialog with the details focused, whose screen-reader name is the certificate's; Tab goes on to
// Copy, Check status and Close, and Escape closes.
TEST_F(CertificateDetailsTest, TheDialogIsOpenedReadAndClosedFromTheKeyboard)
{
    Start(kEnglish);
    wxButton* details = DetailsButton(CertificatePage::Authentication);
    for (int tab = 0; tab < 20 && FocusedControl(Window()) != details; ++tab)
        PressGtkKey(Window(), GDK_KEY_Tab);
    ASSERT_EQ(FocusedControl(Window()), details);

    Lines stops;
    bool closed = false;
    wxTEST_DIALOG(PressGtkKey(Window(), GDK_KEY_space),
                  RunModal<MyCertificateDetailsDlg>().Then([&](MyCertificateDetailsDlg& dialog) {
                      stops = TabStops(dialog);
                      PressGtkKey(dialog, GDK_KEY_Escape);
                      closed = !dialog.IsModal();
                  }));
    EXPECT_EQ(stops, (Lines{"Authentication Certificate", "Copy", "Check status", "Close"}));
    EXPECT_TRUE(closed);
}

} // namespace
