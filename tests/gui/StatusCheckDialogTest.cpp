// Check status in a certificate's details, on the simulated card of a holder whose
// certificates name a test OCSP responder on the loopback interface (tests/ocsp): what the
// status line says for a good and a revoked certificate, that nothing is asked before the
// button, the busy dialog's Cancel, and the log.

#include <ctime>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <unistd.h>

#include "DialogInput.h"
#include "DialogTesting.h"
#include "KelvaneAppTest.h"
#include "MainWindowAccess.h"
#include "ModuleCallRules.h"
#include "ScopedEnvironment.h"
#include "SimulatedCard.h"
#include "StatusCheckSteps.h"
#include "TemporaryFolder.h"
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

class StatusCheckDialogTest : public KelvaneAppTest
{
protected:
    static void SetUpTestSuite()
    {
        s_ca = MakeTemporaryFolder("kelvane-status-ca");
        s_port = FreeLoopbackPort();
        ASSERT_TRUE(MakeStatusCa(s_ca, ResponderUrl()));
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

    static inline fs::path s_ca;
    static inline int s_port = -1;
    // The machine's proxy is no part of the tests (an empty http_proxy also hides HTTP_PROXY).
    ScopedEnvironment m_noProxy{"http_proxy", ""};
};

TEST_F(StatusCheckDialogTest, AGoodCertificateSaysWhereAndWhenItWasChecked)
{
    OcspResponder responder(s_ca, s_port, "ca");
    ASSERT_TRUE(responder.Started());
    Start(Settings(kEnglish));
    const std::size_t callsBefore = Journal().size();
    const std::time_t before = std::time(nullptr);
    const CheckedStatus checked =
        CheckStatusOnPage(CertificatePage::Authentication, {}, "english-good");
    const std::time_t after = std::time(nullptr);

    EXPECT_TRUE(checked.busyShown);
    ASSERT_TRUE(checked.statusShown);
    bool matched = false;
    for (std::time_t moment = before; moment <= after && !matched; ++moment)
        matched = checked.statusLine ==
                  "Good (checked at " + ResponderUrl() + " on " + StatusMoment(moment) + ")\n" +
                      "Issuer: the CA certificate on the card.\n"
                      "The certificate's signature verifies with the issuer's key.\n"
                      "The issuer does not lead to a root this computer trusts.";
    EXPECT_TRUE(matched) << checked.statusLine;
    // The card's CA certificate was read at the press, on the main thread, in a session on
    // each application's slot, each closed again; the worker made no call.
    const std::vector<SimCallRecord> journal = Journal();
    std::vector<CK_SLOT_ID> sessionSlots;
    std::set<unsigned long> threads;
    for (std::size_t call = callsBefore; call < journal.size(); ++call) {
        threads.insert(journal[call].thread_id);
        if (std::string(journal[call].function) == "C_OpenSession")
            sessionSlots.push_back(journal[call].slot);
    }
    EXPECT_EQ(threads, std::set<unsigned long>{static_cast<unsigned long>(gettid())});
    const CK_SLOT_ID first = sim_reader_first_slot(0);
    EXPECT_EQ(sessionSlots, (std::vector<CK_SLOT_ID>{first, first + 1}));
    EXPECT_EQ(SessionsLeftOpen(journal), std::vector<std::string>{});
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
    const CheckedStatus checked =
        CheckStatusOnPage(CertificatePage::Signature, {}, "latvian-revoked");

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
    const CheckedStatus checked =
        CheckStatusOnPage(CertificatePage::Authentication, [&](MyStatusCheckBusyDlg& dialog) {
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
    const CheckedStatus checked = CheckStatusOnPage(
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

// The window manager's close, as when the holder clicks the main window's close box while the
// check's dialogs are up: the toolkit keeps the window, whose dialogs still run, and the check
// goes on to its end; after them the window closes as ever.
TEST_F(StatusCheckDialogTest, ClosingTheMainWindowWhileACheckRunsLeavesTheCheckToEnd)
{
    CannedServer silent(s_port, CannedServer::Mode::Silent);
    ASSERT_TRUE(silent.Started());
    Start(Settings(kEnglish, 1000));

    bool windowStayed = false;
    const CheckedStatus checked =
        CheckStatusOnPage(CertificatePage::Authentication, [&](MyStatusCheckBusyDlg& dialog) {
            GdkEvent* close = gdk_event_new(GDK_DELETE);
            close->any.window =
                GDK_WINDOW(g_object_ref(gtk_widget_get_window(Window().GetHandle())));
            gtk_main_do_event(close);
            gdk_event_free(close);
            wxYield();
            windowStayed = !Window().IsBeingDeleted() && dialog.IsModal();
        });

    EXPECT_TRUE(windowStayed);
    EXPECT_EQ(checked.statusLine.substr(0, checked.statusLine.find('\n')),
              "Could not check: no answer in time");
    EXPECT_TRUE(Window().IsShown());
}

} // namespace
