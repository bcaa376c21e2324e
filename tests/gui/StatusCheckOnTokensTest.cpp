// Check status on the third-party modules: a SoftHSM2 token, and OpenSC over the PC/SC bench
// with its test card, each holding the certificates of the test CA (tests/ocsp) with the CA's
// own, and `openssl ocsp` answering for them on the loopback interface. The outcome is the
// module's as much as the check's: the issuer is the CA certificate read from the token when
// the holder asks.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "KelvaneAppTest.h"
#include "MainWindowAccess.h"
#include "PcscBench.h"
#include "ScopedEnvironment.h"
#include "StatusCheckSteps.h"
#include "gui/MyKelvaneFrame.h"
#include "tests/SkipUnlessCi.h"
#include "tests/status/OcspBench.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

std::string ResponderUrl(int port)
{
    return "http://127.0.0.1:" + std::to_string(port) + "/";
}

// What a good certificate's check leaves in the log, the issuer taken from the token.
Lines GoodCheckLog(int port)
{
    return {"Checking whether the certificate is still good",
            "The issuer's certificate is the CA certificate on the card",
            "The certificate's signature verifies with the issuer's key",
            "The issuer leads to no root the system trusts: self-signed certificate",
            "Asking the OCSP responder at " + ResponderUrl(port),
            "Status: good"};
}

// The holder's certificates under the names a token or a card of the tests takes them by.
void CopyCertificates(const fs::path& ca, const fs::path& into, const std::string& authority,
                      const std::string& authentication, const std::string& ciphering,
                      const std::string& signature)
{
    fs::create_directories(into);
    const auto copy = [&](const char* from, const std::string& to) {
        fs::copy_file(ca / from, into / (to + ".der"), fs::copy_options::overwrite_existing);
    };
    copy("ca.der", authority);
    copy("status-auth.der", authentication);
    copy("status-cipher.der", ciphering);
    copy("status-sign.der", signature);
}

class SoftHsmStatusCheckTest : public KelvaneAppTest
{
protected:
    void SetUp() override
    {
        KelvaneAppTest::SetUp();
        if (::access(KELVANE_SOFTHSM_MODULE, R_OK) != 0)
            KELVANE_SKIP_UNLESS_CI("SoftHSM2's module " KELVANE_SOFTHSM_MODULE " is not installed");
        m_port = FreeLoopbackPort();
        ASSERT_TRUE(MakeStatusCa(Home() + "/ca", ResponderUrl(m_port)));
        CopyCertificates(Home() + "/ca", Home() + "/certificates", "authority", "authentication",
                         "ciphering", "signature");
        const std::string tokens = Home() + "/softhsm";
        const std::string command = std::string("'") + KELVANE_SOFTHSM_TOKEN_MAKER + "' '" +
                                    KELVANE_SOFTHSM_MODULE + "' '" + tokens + "' '" + Home() +
                                    "/certificates'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        m_configuration.emplace("SOFTHSM2_CONF", (tokens + "/softhsm2.conf").c_str());
        UseRecordedModule(KELVANE_SOFTHSM_MODULE);
        WriteSettingsFile("[Languages]\nSelected=60\n");
        ASSERT_TRUE(StartKelvane());
        ASSERT_TRUE(Window().InitializePkcs11Module());
        MainWindowTestAccess().ClickConnect();
        ASSERT_NE(MainWindowTestAccess().ConnectedSlot(), std::nullopt);
        MarkLog();
    }

    void TearDown() override
    {
        KelvaneAppTest::TearDown();
        m_configuration.reset();
    }

    int m_port = -1;

private:
    std::optional<ScopedEnvironment> m_configuration;
    // The machine's proxy is no part of the tests (an empty http_proxy also hides HTTP_PROXY).
    ScopedEnvironment m_noProxy{"http_proxy", ""};
};

TEST_F(SoftHsmStatusCheckTest, TheTokensCaCertificateIsTheIssuerAndTheAnswerGood)
{
    OcspResponder responder(Home() + "/ca", m_port, "ca");
    ASSERT_TRUE(responder.Started());

    const CheckedStatus checked = CheckStatusOnPage(CertificatePage::Authentication);

    EXPECT_EQ(checked.statusLine.rfind("Good (checked at " + ResponderUrl(m_port) + " on ", 0), 0u)
        << checked.statusLine;
    EXPECT_EQ(NewLogMessages(), GoodCheckLog(m_port));
}

class PcscStatusCheckTest : public PcscBenchTest
{
protected:
    void SetUp() override
    {
        PcscBenchTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        m_port = FreeLoopbackPort();
        ASSERT_TRUE(MakeStatusCa(Home() + "/ca", ResponderUrl(m_port)));
        // The bench's second holder's card, made again with this test's certificates: the
        // card reads its files when it is put in.
        CopyCertificates(Home() + "/ca", BenchFile("holders/ansis"), "ca", "auth", "cipher",
                         "sign");
        ASSERT_TRUE(RunBench("insert 0 ansis"));
        WriteSettingsFile("[Languages]\nSelected=60\n");
        ASSERT_TRUE(StartKelvane());
        MainWindowTestAccess().ClickConnect();
        ASSERT_NE(MainWindowTestAccess().ConnectedSlot(), std::nullopt);
        MarkLog();
    }

    int m_port = -1;

private:
    ScopedEnvironment m_noProxy{"http_proxy", ""};
};

TEST_F(PcscStatusCheckTest, TheCardsCaCertificateIsTheIssuerAndARevokedOneSaysSo)
{
    OcspResponder responder(Home() + "/ca", m_port, "ca");
    ASSERT_TRUE(responder.Started());

    const CheckedStatus good = CheckStatusOnPage(CertificatePage::Authentication);
    EXPECT_EQ(good.statusLine.rfind("Good (checked at " + ResponderUrl(m_port) + " on ", 0), 0u)
        << good.statusLine;
    EXPECT_EQ(NewLogMessages(), GoodCheckLog(m_port));

    const CheckedStatus revoked = CheckStatusOnPage(CertificatePage::Signature);
    const std::string firstLine = revoked.statusLine.substr(0, revoked.statusLine.find('\n'));
    EXPECT_EQ(firstLine.rfind("Revoked on ", 0), 0u) << firstLine;
    EXPECT_NE(firstLine.find(", reason key compromise"), std::string::npos) << firstLine;
}

} // namespace
