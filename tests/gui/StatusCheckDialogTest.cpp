// Check status in a certificate's details, on the simulated card of a holder whose
// certificates name a test OCSP responder on the loopback interface (tests/ocsp): what the
// status line says for a good and a revoked certificate, that nothing is asked before the
// button, the busy dialog's Cancel, and the log.

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include "DialogInput.h"
#include "DialogTesting.h"
#include "KelvaneAppTest.h"
#include "MainWindowAccess.h"
#include "RealModalLoop.h"
#include "SimulatedCard.h"
#include "TemporaryFolder.h"
#include "cert/ValidityTime.h"
#include "gui/MyCertificateDetailsDlg.h"
#include "gui/MyStatusCheckBusyDlg.h"
#include "tests/status/OcspBench.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

const char kReader[] = "Kestrava Duo Reader 00 00";

std::string Settings(int language, int timeLimitMilliseconds = 10000)
{
    return "[Languages]\nSelected=" + std::to_string(language) +
           "\n[StatusCheck]\nTimeLimitMilliseconds=" + std::to_string(timeLimitMilliseconds) + "\n";
}
const int kEnglish = 60;
const int kLatvian = 127;

// The status line's words for a moment, as the pages show times.
std::string Moment(std::time_t moment)
{
    std::tm fields{};
    gmtime_r(&moment, &fields);
    return wxString(FormatValidityTime(fields)).utf8_string();
}

wxStaticText* StatusLine(wxDialog& dialog)
{
    wxStaticText* last = nullptr;
    for (wxWindow* child : dialog.GetChildren())
        if (auto* label = dynamic_cast<wxStaticText*>(child))
            last = label;
    return last;
}

wxButton* CheckStatusButton(wxDialog& dialog)
{
    for (wxWindow* child : dialog.GetChildren())
        if (auto* button = dynamic_cast<wxButton*>(child);
            button && button->GetId() != wxID_COPY && button->GetId() != wxID_CLOSE)
            return button;
    return nullptr;
}

// With KELVANE_STATUS_SCREENSHOTS naming a folder, the dialog as the screen shows it goes there
// as NAME.png, for a person to look at (light and dark, English and Latvian); without it,
// nothing is written.
void SavePicture(wxWindow& window, const std::string& name)
{
    const char* folder = std::getenv("KELVANE_STATUS_SCREENSHOTS");
    if (folder == nullptr)
        return;
    // GTK draws on its frame clock, a few frames after a window grew or another went from
    // above it; the picture is for the eye and asserts nothing, so a quarter of a second of
    // frames is enough.
    window.Refresh();
    const auto settled = std::chrono::steady_clock::now() + 250ms;
    while (std::chrono::steady_clock::now() < settled) {
        gdk_display_sync(gdk_display_get_default());
        wxYield();
        wxMilliSleep(10);
    }
    const wxRect area = window.GetScreenRect();
    // ImageMagick's import, as scripts/run.sh takes its pictures: what the X server shows.
    const std::string command = "import -window root -crop " + std::to_string(area.width) + "x" +
                                std::to_string(area.height) + "+" + std::to_string(area.x) + "+" +
                                std::to_string(area.y) + " '" + folder + "/" + name + ".png'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

class StatusCheckDialogTest : public KelvaneAppTest
{
protected:
    static void SetUpTestSuite()
    {
        s_ca = MakeTemporaryFolder("kelvane-status-ca");
        s_port = FreeLoopbackPort();
        const std::string command = std::string("'") + KELVANE_OCSP_CA_SCRIPT + "' '" +
                                    s_ca.string() + "' '" + ResponderUrl() +
                                    "' 'http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) +
                                    "/ca.der' '" + KELVANE_OCSP_HOLDERS + "' >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    static void TearDownTestSuite() { fs::remove_all(s_ca); }

    static std::string ResponderUrl() { return "http://127.0.0.1:" + std::to_string(s_port) + "/"; }

    void Start(const std::string& settings)
    {
        // The CA certificate with the holder's PIN1 application, as an eID card carries it.
        LoadSimState(ReaderStateText(
            kReader,
            CardStateText({"Anna (Authentication PIN)",
                           {ReadBytes(s_ca / "status-auth.der"),
                            ReadBytes(s_ca / "status-cipher.der"), ReadBytes(s_ca / "ca.der")}},
                          {"Anna (Signature PIN)", {ReadBytes(s_ca / "status-sign.der")}})));
        WriteSettingsFile(settings);
        ASSERT_TRUE(StartKelvane());
        MainWindowTestAccess().ClickConnect();
        ASSERT_NE(MainWindowTestAccess().ConnectedSlot(), std::nullopt);
        MarkLog();
    }

    struct Checked
    {
        std::string statusLine;
        bool statusShown = false;
        bool busyShown = false;
    };

    // Opens the page's details, presses Check status, lets the busy dialog run (with the
    // given action inside it) and reads the status line.
    Checked CheckStatus(CertificatePage page,
                        std::function<void(MyStatusCheckBusyDlg&)> whileBusy = {},
                        const std::string& pictureName = "")
    {
        Checked checked;
        auto busy = RunModal<MyStatusCheckBusyDlg>().Then([&](MyStatusCheckBusyDlg& dialog) {
            checked.busyShown = dialog.IsShown();
            if (whileBusy)
                whileBusy(dialog);
        });
        wxTEST_DIALOG(
            MainWindowTestAccess().Click(MainWindowTestAccess().Page(page).buttons[3]),
            RunModal<MyCertificateDetailsDlg>().Then([&](MyCertificateDetailsDlg& dialog) {
                PressButton(*CheckStatusButton(dialog));
                checked.statusShown = StatusLine(dialog)->IsShown();
                checked.statusLine = StatusLine(dialog)->GetLabel().utf8_string();
                if (!pictureName.empty())
                    SavePicture(dialog, pictureName + "-outcome");
                PressButton(*StandardButton(dialog, wxID_CLOSE));
            }),
            busy);
        return checked;
    }

    static inline fs::path s_ca;
    static inline int s_port = -1;
};

TEST_F(StatusCheckDialogTest, AGoodCertificateSaysWhereAndWhenItWasChecked)
{
    OcspResponder responder(s_ca, s_port, "ca");
    ASSERT_TRUE(responder.Started());
    Start(Settings(kEnglish));
    const std::time_t before = std::time(nullptr);
    const Checked checked = CheckStatus(CertificatePage::Authentication, {}, "english-good");
    const std::time_t after = std::time(nullptr);

    EXPECT_TRUE(checked.busyShown);
    ASSERT_TRUE(checked.statusShown);
    bool matched = false;
    for (std::time_t moment = before; moment <= after && !matched; ++moment)
        matched = checked.statusLine ==
                  "Good (checked at " + ResponderUrl() + " on " + Moment(moment) + ")\n" +
                      "Issuer: the CA certificate on the card.\n"
                      "The certificate's signature verifies with the issuer's key.\n"
                      "The issuer does not lead to a root this computer trusts.";
    EXPECT_TRUE(matched) << checked.statusLine;
    EXPECT_EQ(NewLogMessages(),
              (Lines{"Checking whether the certificate is still good",
                     "The issuer's certificate is the CA certificate on the card",
                     "The certificate's signature verifies with the issuer's key",
                     "The issuer leads to no root the system trusts: self-signed certificate",
                     "Asking the OCSP responder at " + ResponderUrl(), "Status: good"}));
}

TEST_F(StatusCheckDialogTest, ARevokedCertificateSaysWhenAndWhyInLatvian)
{
    OcspResponder responder(s_ca, s_port, "ca");
    ASSERT_TRUE(responder.Started());
    Start(Settings(kLatvian));
    const Checked checked = CheckStatus(CertificatePage::Signature, {}, "latvian-revoked");

    const std::string firstLine = checked.statusLine.substr(0, checked.statusLine.find('\n'));
    EXPECT_EQ(firstLine.rfind("Atsaukts ", 0), 0u) << firstLine;
    EXPECT_NE(firstLine.find(", iemesls: atslēgas kompromitēšana"), std::string::npos) << firstLine;
    const Lines log = NewLogMessages();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().rfind("Status: revoked on ", 0), 0u) << log.back();
}

TEST_F(StatusCheckDialogTest, NothingIsAskedBeforeTheButtonAndCancelEndsTheWaitAtOnce)
{
    // A responder that takes the request and never answers.
    CannedServer silent(s_port, CannedServer::Mode::Silent);
    ASSERT_TRUE(silent.Started());
    Start(Settings(kEnglish, 60000));
    EXPECT_EQ(silent.Connections(), 0);

    std::chrono::steady_clock::duration took{};
    const Checked checked =
        CheckStatus(CertificatePage::Authentication, [&](MyStatusCheckBusyDlg& dialog) {
            const auto limit = std::chrono::steady_clock::now() + 5s;
            while (silent.Connections() == 0 && std::chrono::steady_clock::now() < limit)
                wxYield();
            SavePicture(dialog, "english-busy");
            const auto pressed = std::chrono::steady_clock::now();
            PressButton(*StandardButton(dialog, wxID_CANCEL));
            took = std::chrono::steady_clock::now() - pressed;
        });

    EXPECT_EQ(silent.Connections(), 1);
    EXPECT_LT(took, 1s);
    EXPECT_FALSE(checked.statusShown);
    EXPECT_EQ(NewLogMessages(),
              (Lines{"Checking whether the certificate is still good", "Status check cancelled"}));
}

TEST_F(StatusCheckDialogTest, AResponderThatNeverAnswersRunsOutOfTime)
{
    CannedServer silent(s_port, CannedServer::Mode::Silent);
    ASSERT_TRUE(silent.Started());
    Start(Settings(kLatvian, 1500));
    const auto started = std::chrono::steady_clock::now();
    const Checked checked = CheckStatus(
        CertificatePage::Ciphering,
        [](MyStatusCheckBusyDlg& dialog) { SavePicture(dialog, "latvian-busy"); },
        "latvian-no-answer");

    EXPECT_EQ(checked.statusLine.substr(0, checked.statusLine.find('\n')),
              "Neizdevās pārbaudīt: atbilde nepienāca laikā");
    // The settings' limit, not the holder's default of ten seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 6s);
    const Lines log = NewLogMessages();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "The OCSP exchange failed: no answer in time");
}

} // namespace
