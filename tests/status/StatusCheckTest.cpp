// The status check against a real OCSP responder (`openssl ocsp`) for a test CA, and against
// listeners that answer late, wrongly or not at all, all on the loopback interface.
#include <gtest/gtest.h>

#include <openssl/ocsp.h>
#include <openssl/pem.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include "status/CancelSignal.h"
#include "status/StatusCheck.h"
#include "status/StatusPointers.h"
#include "tests/gui/harness/ScopedEnvironment.h"
#include "tests/gui/harness/TemporaryFolder.h"
#include "tests/status/OcspBench.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Lets unique_ptr release a key through OpenSSL's own function, since delete would be wrong for
// it.
struct EvpKeyDeleter
{
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using EvpKeyPtr = std::unique_ptr<EVP_PKEY, EvpKeyDeleter>;

// Gives null when the file cannot be opened or holds no PEM certificate.
X509Ptr LoadPem(const fs::path& file)
{
    BioPtr in(BIO_new_file(file.c_str(), "r"));
    return X509Ptr(in ? PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr) : nullptr);
}

X509Ptr LoadDer(const fs::path& file)
{
    const std::vector<unsigned char> bytes = ReadBytes(file);
    // d2i_X509 moves the pointer it is given, so it gets a copy. The certificate keeps nothing of
    // the bytes, which end with this function.
    const unsigned char* cursor = bytes.data();
    return X509Ptr(d2i_X509(nullptr, &cursor, static_cast<long>(bytes.size())));
}

// Null on failure, as in LoadPem. The null callback and password suit the test CA's keys, which
// are read without a prompt of the test's own.
EvpKeyPtr LoadKey(const fs::path& file)
{
    BioPtr in(BIO_new_file(file.c_str(), "r"));
    return EvpKeyPtr(in ? PEM_read_bio_PrivateKey(in.get(), nullptr, nullptr, nullptr) : nullptr);
}

// A basic OCSP answer made here rather than by the responder: for the certificate, with the
// given status, times (seconds from now) and signer, and the nonce given (none when empty).
std::vector<unsigned char> MadeAnswer(const fs::path& ca, const std::string& certificate,
                                      int status, long thisUpdate, std::optional<long> nextUpdate,
                                      const std::string& signer = "ca",
                                      const std::string& nonce = "")
{
    // The issuer is the test CA whoever signs, so a case can vary the signer without changing
    // which certificate the answer is about.
    const X509Ptr issuer = LoadPem(ca / "ca.pem");
    const X509Ptr subject = LoadDer(ca / (certificate + ".der"));
    const X509Ptr signerCertificate = LoadPem(ca / (signer + ".pem"));
    const EvpKeyPtr key = LoadKey(ca / (signer + ".key"));
    OcspBasicResponsePtr basic(OCSP_BASICRESP_new());
    // The id holds hashes of the issuer's name and key and the subject's serial number. It is what
    // ties the answer to one certificate.
    OCSP_CERTID* id = OCSP_cert_to_id(EVP_sha1(), subject.get(), issuer.get());
    using TimePtr = std::unique_ptr<ASN1_TIME, OpenSslDeleter<ASN1_TIME_free>>;
    // A null base means now: a thisUpdate of -3600 dates the answer an hour ago.
    TimePtr made(X509_time_adj_ex(nullptr, 0, thisUpdate, nullptr));
    // A null time here leaves nextUpdate out of the answer altogether.
    TimePtr next(nextUpdate ? X509_time_adj_ex(nullptr, 0, *nextUpdate, nullptr) : nullptr);
    // Three days ago: the second argument counts days, the third seconds. It goes into the answer
    // for a revoked status alone.
    TimePtr revoked(X509_time_adj_ex(nullptr, -3, 0, nullptr));
    OCSP_SINGLERESP* single = OCSP_basic_add1_status(
        basic.get(), id, status, OCSP_REVOKED_STATUS_SUPERSEDED,
        status == V_OCSP_CERTSTATUS_REVOKED ? revoked.get() : nullptr, made.get(), next.get());
    // The add1 call above made its own copy of the id, so this one is still ours to free.
    OCSP_CERTID_free(id);
    EXPECT_NE(single, nullptr);
    if (!nonce.empty()) {
        // OpenSSL wants a pointer to non-const bytes, hence the copy of the nonce.
        std::string bytes = nonce;
        EXPECT_EQ(OCSP_basic_add1_nonce(basic.get(), reinterpret_cast<unsigned char*>(bytes.data()),
                                        static_cast<int>(bytes.size())),
                  1);
    }
    // Signing comes last because the signature covers the status, the times and the nonce. With
    // flags of 0 the signer's certificate travels in the answer.
    EXPECT_EQ(
        OCSP_basic_sign(basic.get(), signerCertificate.get(), key.get(), EVP_sha256(), nullptr, 0),
        1);
    OcspResponsePtr response(OCSP_response_create(OCSP_RESPONSE_STATUS_SUCCESSFUL, basic.get()));
    // A null pointer makes i2d allocate the buffer, which is why it is freed with OPENSSL_free
    // below.
    unsigned char* der = nullptr;
    const int length = i2d_OCSP_RESPONSE(response.get(), &der);
    // A failed encoding returns a negative length; the clamp turns that into an empty vector.
    std::vector<unsigned char> bytes(der, der + std::max(length, 0));
    OPENSSL_free(der);
    return bytes;
}

// An OCSP answer with an error status and no body: what a busy responder sends.
std::vector<unsigned char> ErrorAnswer(int status)
{
    // A null basic response leaves just the status. Nothing is signed, so this needs no CA.
    OcspResponsePtr response(OCSP_response_create(status, nullptr));
    unsigned char* der = nullptr;
    const int length = i2d_OCSP_RESPONSE(response.get(), &der);
    std::vector<unsigned char> bytes(der, der + std::max(length, 0));
    OPENSSL_free(der);
    return bytes;
}

// Gives the tests one CA per suite and a fresh trust store per test. The CA's certificates carry
// the two port numbers, so servers in the tests must listen on exactly s_responderPort and
// s_issuerPort.
class StatusCheckTest : public ::testing::Test
{
protected:
    // GoogleTest runs this once for StatusCheckTest and again for the derived parameterised suite,
    // which then has a CA folder and ports of its own in the same static members.
    static void SetUpTestSuite()
    {
        s_folder = MakeTemporaryFolder("kelvane-ocsp");
        ASSERT_FALSE(s_folder.empty());
        s_responderPort = FreeLoopbackPort();
        s_issuerPort = FreeLoopbackPort();
        ASSERT_GT(s_responderPort, 0);
        // The first port was let go before the second was drawn, so the kernel may hand out the
        // same number twice.
        ASSERT_NE(s_responderPort, s_issuerPort);
        // The single quotes keep paths with spaces in one piece when the shell splits the command.
        const std::string command = std::string("'") + KELVANE_OCSP_CA_SCRIPT + "' '" +
                                    s_folder.string() + "' '" + ResponderUrl() + "' '" +
                                    IssuerUrl() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    static void TearDownTestSuite() { fs::remove_all(s_folder); }

    void SetUp() override
    {
        // Nothing of the system's own store: only what a test puts there.
        m_storeFolder = MakeTemporaryFolder("kelvane-ocsp-store");
        // OpenSSL takes its default trusted certificates from the file and folder named by these
        // two variables. The file does not exist yet, so the store is empty until TrustTestCa
        // copies the CA to this very path.
        const std::string storeFile = (fs::path(m_storeFolder) / "none.pem").string();
        m_certFile.emplace("SSL_CERT_FILE", storeFile.c_str());
        // Certificates in this folder are looked up by hashed file names, so none.pem counts
        // through SSL_CERT_FILE and not through here.
        m_certDir.emplace("SSL_CERT_DIR", m_storeFolder.c_str());
    }

    void TearDown() override { fs::remove_all(m_storeFolder); }

    // The script gets this same text, so tests can compare it with the address a check reports.
    static std::string ResponderUrl()
    {
        return "http://127.0.0.1:" + std::to_string(s_responderPort) + "/";
    }
    static std::string IssuerUrl()
    {
        return "http://127.0.0.1:" + std::to_string(s_issuerPort) + "/ca.der";
    }

    // The system trusts the test CA from here on.
    void TrustTestCa() { fs::copy_file(s_folder / "ca.pem", fs::path(m_storeFolder) / "none.pem"); }

    // The certificate is named by its file's base name: "good" reads good.der. Without the CA on
    // the card the issuer has to come from its address or the trust store.
    static StatusCheckRequest RequestFor(const std::string& certificate, bool caOnCard = true)
    {
        StatusCheckRequest request;
        request.certificate = ReadBytes(s_folder / (certificate + ".der"));
        if (caOnCard)
            request.cardCaCertificates.push_back(ReadBytes(s_folder / "ca.der"));
        request.timeLimit = 5s;
        return request;
    }

    // The signal is not raised here, so a check ends by its own result or its time limit.
    static StatusCheckResult Check(const StatusCheckRequest& request)
    {
        CancelSignal cancel;
        return RunStatusCheck(request, cancel);
    }

    // Static because the suite's set-up has no fixture object; the values are shared by its tests.
    static inline fs::path s_folder;
    static inline int s_responderPort = -1;
    static inline int s_issuerPort = -1;
    std::string m_storeFolder;
    // Optional because the values depend on the folder that SetUp makes.
    std::optional<ScopedEnvironment> m_certFile, m_certDir;
    // A proxy of the machine's environment is no part of these tests (an empty http_proxy
    // also hides HTTP_PROXY); the test of the proxy sets its own.
    ScopedEnvironment m_noProxy{"http_proxy", ""};
};

// The full success path: the issuer from the card, a trusted root and a running responder. The
// whole log is compared, so a change in the wording or order of a step shows up here.
TEST_F(StatusCheckTest, AGoodCertificateIsGoodAndEveryStepIsLogged)
{
    TrustTestCa();
    OcspResponder responder(s_folder, s_responderPort, "ca");
    ASSERT_TRUE(responder.Started());
    // Taken before the check so that checkedAt can be bracketed from both sides, in whole seconds.
    const std::time_t before = std::time(nullptr);

    const StatusCheckResult result = Check(RequestFor("good"));

    EXPECT_EQ(result.state, RevocationState::Good);
    EXPECT_EQ(result.failure, CheckFailure::None);
    EXPECT_EQ(result.responder, ResponderUrl());
    EXPECT_GE(result.checkedAt, before);
    EXPECT_LE(result.checkedAt, std::time(nullptr));
    EXPECT_EQ(result.chain.issuerSource, IssuerSource::Card);
    EXPECT_TRUE(result.chain.signatureVerifies);
    EXPECT_TRUE(result.chain.leadsToTrustedRoot);
    const std::vector<std::string> expected = {
        "The issuer's certificate is the CA certificate on the card",
        "The certificate's signature verifies with the issuer's key",
        "The issuer leads to a root the system trusts",
        "Asking the OCSP responder at " + ResponderUrl(),
        "Status: good",
    };
    EXPECT_EQ(result.logLines, expected);
}

// TrustTestCa is left out on purpose of the chain checks at the end: an untrusted root must not
// hide a revocation.
TEST_F(StatusCheckTest, ARevokedCertificateGivesTheResponderDateAndReason)
{
    OcspResponder responder(s_folder, s_responderPort, "ca");
    ASSERT_TRUE(responder.Started());

    const StatusCheckResult result = Check(RequestFor("revoked"));

    ASSERT_EQ(result.state, RevocationState::Revoked);
    EXPECT_EQ(result.revocationReason, OCSP_REVOKED_STATUS_KEYCOMPROMISE);
    // The CA revoked it when the test CA was made, moments ago; the index keeps seconds.
    EXPECT_LE(std::labs(static_cast<long>(result.revokedAt - std::time(nullptr))), 600);
    char when[64];
    std::tm fields{};
    // The log gives the date in UTC, so the expected text is built with gmtime_r and not with
    // local time.
    gmtime_r(&result.revokedAt, &fields);
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S UTC", &fields);
    EXPECT_EQ(result.logLines.back(),
              std::string("Status: revoked on ") + when + ", reason keyCompromise");
    // Without the CA in the system's store, the chain says so and the status still counts.
    EXPECT_FALSE(result.chain.leadsToTrustedRoot);
    // The third line is where a trusted chain would report its root.
    EXPECT_EQ(result.logLines[2], "The issuer leads to no root the system trusts: "
                                  "self-signed certificate");
}

// What is listening at the responder's address for a case.
enum class Listener
{
    Responder,
    // The port stays closed, so a connection to it is refused.
    Nothing,
    Silent,
    Canned,
};

// One row of the table below: what to check, who listens, and how the result must read.
struct AnswerCase
{
    // Also becomes part of the test's name, so it has to be unique and made of letters, digits and
    // underscores.
    const char* name;
    const char* certificate;
    Listener listener;
    // The responder's signing certificate, or the canned HTTP answer's maker.
    std::string signer;
    // A function and not a ready answer, because the CA folder does not exist yet when the table
    // is built. It runs inside the test and gets that folder.
    std::function<std::string(const fs::path&)> canned;
    RevocationState state;
    CheckFailure failure;
    // How the log line before the last begins: where the case explains itself.
    std::string detail;
};

// GoogleTest finds this by the argument's type and shows the name in its messages instead of the
// struct's raw bytes.
void PrintTo(const AnswerCase& answerCase, std::ostream* out)
{
    *out << answerCase.name;
}

// The content type an OCSP client expects, so that a case fails for its body and not for its
// header.
std::string OcspHttp(const std::vector<unsigned char>& body)
{
    return HttpAnswerWith("application/ocsp-response", body);
}

// Adds the table's row to the fixture, keeping its CA, ports and empty trust store.
class StatusAnswerTest : public StatusCheckTest, public ::testing::WithParamInterface<AnswerCase>
{
};

TEST_P(StatusAnswerTest, IsJudgedAsExpected)
{
    const AnswerCase& answerCase = GetParam();
    // Declared outside the switch so that the listener lives until the test ends. At most one is
    // filled, as both would take the same port.
    std::optional<OcspResponder> responder;
    std::optional<CannedServer> server;
    switch (answerCase.listener) {
    case Listener::Responder:
        responder.emplace(s_folder, s_responderPort, answerCase.signer);
        ASSERT_TRUE(responder->Started());
        break;
    case Listener::Nothing:
        break;
    case Listener::Silent:
        server.emplace(s_responderPort, CannedServer::Mode::Silent);
        ASSERT_TRUE(server->Started());
        break;
    case Listener::Canned:
        server.emplace(s_responderPort, CannedServer::Mode::Answer, answerCase.canned(s_folder));
        ASSERT_TRUE(server->Started());
        break;
    }
    StatusCheckRequest request = RequestFor(answerCase.certificate);
    // The silent case waits out its limit, so it gets a short one in place of the usual five
    // seconds.
    if (answerCase.listener == Listener::Silent)
        request.timeLimit = 300ms;

    const auto started = std::chrono::steady_clock::now();
    const StatusCheckResult result = Check(request);
    const auto took = std::chrono::steady_clock::now() - started;

    EXPECT_EQ(result.state, answerCase.state);
    EXPECT_EQ(result.failure, answerCase.failure);
    // Stops here if the log is too short, as the index below would wrap around.
    ASSERT_GE(result.logLines.size(), 2u);
    const std::string& detail = result.logLines[result.logLines.size() - 2];
    // rfind with position 0 is a test for a prefix; the rest of the line may vary.
    EXPECT_EQ(detail.rfind(answerCase.detail, 0), 0u) << detail;
    if (answerCase.listener == Listener::Silent) {
        // The lower bound shows that the check waited its limit out, the upper one that it kept to
        // 300 ms and not to the default. A single connection shows that it did not try again.
        EXPECT_GE(took, 300ms);
        EXPECT_LT(took, 3s);
        EXPECT_EQ(server->Connections(), 1);
    }
}

// The first rows use the real responder with different certificates and signers, then come the
// absent and silent ones, then answers made by hand. A responder's "unknown" is a valid answer, so
// it has no failure, unlike the CouldNotCheck rows.
const AnswerCase kAnswerCases[] = {
    {"unknown",
     "unknown",
     Listener::Responder,
     "ca",
     {},
     RevocationState::Unknown,
     CheckFailure::None,
     "Asking the OCSP responder at "},
    {"delegated_responder",
     "good",
     Listener::Responder,
     "delegate",
     {},
     RevocationState::Good,
     CheckFailure::None,
     "Asking the OCSP responder at "},
    {"signed_by_a_certificate_not_for_ocsp",
     "good",
     Listener::Responder,
     "not-delegate",
     {},
     RevocationState::CouldNotCheck,
     CheckFailure::NotSignedByIssuer,
     "OCSP answer: the answer's signer is not certified by the issuer for OCSP signing"},
    {"signed_by_a_certificate_for_other_uses",
     "good",
     Listener::Responder,
     "revoked",
     {},
     RevocationState::CouldNotCheck,
     CheckFailure::NotSignedByIssuer,
     "OCSP answer: the answer's signer is not certified by the issuer for OCSP signing"},
    {"signed_by_another_key_under_the_issuers_name",
     "good",
     Listener::Responder,
     "stranger",
     {},
     RevocationState::CouldNotCheck,
     CheckFailure::NotSignedByIssuer,
     "OCSP answer: the answer's signature does not verify with its signer's key"},
    {"responder_not_running",
     "good",
     Listener::Nothing,
     "",
     {},
     RevocationState::CouldNotCheck,
     CheckFailure::ResponderUnreachable,
     "The OCSP exchange failed: "},
    {"responder_never_answers",
     "good",
     Listener::Silent,
     "",
     {},
     RevocationState::CouldNotCheck,
     CheckFailure::NoAnswerInTime,
     "The OCSP exchange failed: no answer in time"},
    {"garbage", "good", Listener::Canned, "",
     [](const fs::path&) {
         // Proper HTTP with the right content type, but the body is not DER.
         return OcspHttp({'n', 'o', 't', ' ', 'O', 'C', 'S', 'P'});
     },
     RevocationState::CouldNotCheck, CheckFailure::NotAValidAnswer, "The OCSP exchange failed: "},
    {"der_but_not_ocsp", "good", Listener::Canned, "",
     [](const fs::path& ca) { return OcspHttp(ReadBytes(ca / "ca.der")); },
     RevocationState::CouldNotCheck, CheckFailure::NotAValidAnswer,
     "OCSP answer: the answer is not an OCSP response"},
    {"stale", "good", Listener::Canned, "",
     [](const fs::path& ca) {
         // Made two days ago and due for renewal one day ago, so its nextUpdate has passed.
         return OcspHttp(MadeAnswer(ca, "good", V_OCSP_CERTSTATUS_GOOD, -2 * 86400, -86400));
     },
     RevocationState::CouldNotCheck, CheckFailure::AnswerTooOld,
     "OCSP answer: the answer is too old"},
    {"old_without_next_update", "good", Listener::Canned, "",
     [](const fs::path& ca) {
         // Two hours old with no nextUpdate, so its age is all there is to judge it by.
         return OcspHttp(MadeAnswer(ca, "good", V_OCSP_CERTSTATUS_GOOD, -2 * 3600, std::nullopt));
     },
     RevocationState::CouldNotCheck, CheckFailure::AnswerTooOld,
     "OCSP answer: the answer is too old"},
    {"made_in_advance_without_a_nonce", "good", Listener::Canned, "",
     [](const fs::path& ca) {
         // An hour old, yet good for another day by its nextUpdate. The missing nonce is logged
         // and the status still counts.
         return OcspHttp(MadeAnswer(ca, "good", V_OCSP_CERTSTATUS_GOOD, -3600, 86400));
     },
     RevocationState::Good, CheckFailure::None, "OCSP answer: the answer carries no nonce"},
    {"another_nonce", "good", Listener::Canned, "",
     [](const fs::path& ca) {
         // Fresh and properly signed, so the nonce is the one thing wrong with it. The signer is
         // spelled out because the nonce follows it in the parameters.
         return OcspHttp(
             MadeAnswer(ca, "good", V_OCSP_CERTSTATUS_GOOD, -60, 86400, "ca", "sixteen bytes!!!"));
     },
     RevocationState::CouldNotCheck, CheckFailure::NotAValidAnswer,
     "OCSP answer: the answer's nonce is not the one asked with"},
    {"dated_in_the_future", "good", Listener::Canned, "",
     [](const fs::path& ca) {
         // thisUpdate lies an hour ahead, well beyond a small difference between clocks.
         return OcspHttp(MadeAnswer(ca, "good", V_OCSP_CERTSTATUS_GOOD, 3600, 86400));
     },
     RevocationState::CouldNotCheck, CheckFailure::NotAValidAnswer,
     "OCSP answer: the answer is dated in the future"},
    {"for_another_certificate", "good", Listener::Canned, "",
     [](const fs::path& ca) {
         // The id is that of the "revoked" certificate while the check asks about "good". Its
         // status says good, so a check that ignored the id would accept it.
         return OcspHttp(MadeAnswer(ca, "revoked", V_OCSP_CERTSTATUS_GOOD, -60, 86400));
     },
     RevocationState::CouldNotCheck, CheckFailure::NotAValidAnswer,
     "OCSP answer: the answer is not for this certificate"},
    {"responder_busy", "good", Listener::Canned, "",
     [](const fs::path&) { return OcspHttp(ErrorAnswer(OCSP_RESPONSE_STATUS_TRYLATER)); },
     RevocationState::CouldNotCheck, CheckFailure::NotAValidAnswer,
     "OCSP answer: the responder answered \"trylater\""},
    {"http_error", "good", Listener::Canned, "",
     [](const fs::path&) { return std::string("HTTP/1.0 500 Oops\r\n\r\n"); },
     RevocationState::CouldNotCheck, CheckFailure::NotAValidAnswer, "The OCSP exchange failed: "},
    {"longer_than_allowed", "good", Listener::Canned, "",
     [](const fs::path&) {
         // One DER value of 70 KiB, its length announced in its first bytes.
         std::vector<unsigned char> body = {0x30, 0x83, 0x01, 0x18, 0x00};
         // The length bytes 01 18 00 make 71680, which is 70 * 1024, so header and content agree
         // and the size is what is wrong. With its five header bytes the body has 71685 bytes.
         body.resize(body.size() + 70 * 1024, 0x00);
         return OcspHttp(body);
     },
     RevocationState::CouldNotCheck, CheckFailure::NotAValidAnswer, "The OCSP exchange failed: "},
};

// Being unable to ask for a status must not keep the chain from being judged.
TEST_F(StatusCheckTest, ACertificateNamingNoResponderIsNotCheckedButItsChainIs)
{
    TrustTestCa();
    const StatusCheckResult result = Check(RequestFor("no-responder"));

    EXPECT_EQ(result.state, RevocationState::CouldNotCheck);
    EXPECT_EQ(result.failure, CheckFailure::NoResponderNamed);
    // An empty responder tells that none was asked, as opposed to one that failed.
    EXPECT_TRUE(result.responder.empty());
    EXPECT_TRUE(result.chain.signatureVerifies);
    EXPECT_TRUE(result.chain.leadsToTrustedRoot);
    EXPECT_EQ(result.logLines.back(), "Status: could not check: no responder named");
}

TEST_F(StatusCheckTest, AnIssuerNobodyHasIsNotFoundAndNoResponderIsAsked)
{
    TrustTestCa();
    // The orphan names the same addresses: the responder would answer if it were asked.
    OcspResponder responder(s_folder, s_responderPort, "ca");
    ASSERT_TRUE(responder.Started());
    // The address the orphan names serves a real certificate, but of a CA that did not issue it.
    // The check has to compare and not just take what it fetched.
    CannedServer issuerServer(
        s_issuerPort, CannedServer::Mode::Answer,
        HttpAnswerWith("application/pkix-cert", ReadBytes(s_folder / "ca.der")));
    ASSERT_TRUE(issuerServer.Started());

    // The test CA is on the card, at the address and in the trust store, and is the wrong issuer
    // in all three places.
    const StatusCheckResult result = Check(RequestFor("orphan"));

    EXPECT_EQ(result.state, RevocationState::CouldNotCheck);
    EXPECT_EQ(result.failure, CheckFailure::IssuerNotFound);
    EXPECT_TRUE(result.responder.empty());
    const std::vector<std::string> expected = {
        "The certificate from " + IssuerUrl() + " did not issue this certificate",
        "The issuer's certificate was not found",
        "Status: could not check: issuer not found",
    };
    EXPECT_EQ(result.logLines, expected);
}

// Takes the sources away one after the other. The card as a source is covered by the good
// certificate's test above.
TEST_F(StatusCheckTest, TheIssuerComesFromTheCardThenItsAddressThenTheTrustStore)
{
    OcspResponder responder(s_folder, s_responderPort, "ca");
    ASSERT_TRUE(responder.Started());

    // Not on the card: fetched from the address the certificate names.
    {
        // The inner scope ends this server before the second check, which needs the address to be
        // dead.
        CannedServer issuerServer(
            s_issuerPort, CannedServer::Mode::Answer,
            HttpAnswerWith("application/pkix-cert", ReadBytes(s_folder / "ca.der")));
        ASSERT_TRUE(issuerServer.Started());
        const StatusCheckResult result = Check(RequestFor("good", false));
        EXPECT_EQ(result.state, RevocationState::Good);
        EXPECT_EQ(result.chain.issuerSource, IssuerSource::Fetched);
        EXPECT_EQ(result.chain.issuerAddress, IssuerUrl());
        EXPECT_EQ(result.logLines.front(),
                  "The issuer's certificate was fetched from " + IssuerUrl());
        // The prefix stops before the minor version, so HTTP/1.0 and 1.1 both pass.
        EXPECT_EQ(issuerServer.LastRequest().rfind("GET /ca.der HTTP/1.", 0), 0u)
            << issuerServer.LastRequest();
    }
    // Nothing at the address: the system's trust store.
    TrustTestCa();
    // The same request as before: what changed is the closed port and the CA in the trust store.
    const StatusCheckResult result = Check(RequestFor("good", false));
    EXPECT_EQ(result.state, RevocationState::Good);
    EXPECT_EQ(result.chain.issuerSource, IssuerSource::TrustStore);
    EXPECT_TRUE(result.chain.leadsToTrustedRoot);
    // The reason after the colon comes from the failed connection, so just the beginning is
    // compared.
    EXPECT_EQ(result.logLines[0].rfind(
                  "Fetching the issuer's certificate from " + IssuerUrl() + " failed: ", 0),
              0u)
        << result.logLines[0];
    EXPECT_EQ(result.logLines[1], "The issuer's certificate is in the system's trust store");
}

TEST_F(StatusCheckTest, TheResponderGetsOneOcspRequestForTheCertificateWithANonce)
{
    // The answer does not matter here; "trylater" is one that needs no signature.
    CannedServer server(s_responderPort, CannedServer::Mode::Answer,
                        OcspHttp(ErrorAnswer(OCSP_RESPONSE_STATUS_TRYLATER)));
    ASSERT_TRUE(server.Started());
    // The result is dropped on purpose: this test looks at what was sent.
    Check(RequestFor("good"));

    const std::string sent = server.LastRequest();
    const std::size_t headEnd = sent.find("\r\n\r\n");
    ASSERT_NE(headEnd, std::string::npos) << sent;
    const std::string head = sent.substr(0, headEnd);
    // The path is "/" because that is how the responder's URL ends.
    EXPECT_EQ(head.rfind("POST / HTTP/1.0\r\n", 0), 0u) << head;
    EXPECT_NE(head.find("\r\nContent-Type: application/ocsp-request\r\n"), std::string::npos)
        << head;
    EXPECT_NE(head.find("\r\nHost: 127.0.0.1\r\n"), std::string::npos) << head;

    // The body starts after the four bytes of the blank line that ends the head.
    const auto* body = reinterpret_cast<const unsigned char*>(sent.data() + headEnd + 4);
    const long length = static_cast<long>(sent.size() - headEnd - 4);
    const unsigned char* cursor = body;
    OcspRequestPtr request(d2i_OCSP_REQUEST(nullptr, &cursor, length));
    ASSERT_TRUE(request);
    // The decoder moves the cursor past what it read, so this rules out stray bytes after the
    // request.
    EXPECT_EQ(cursor, body + length);
    ASSERT_EQ(OCSP_request_onereq_count(request.get()), 1);
    const X509Ptr issuer = LoadPem(s_folder / "ca.pem");
    const X509Ptr subject = LoadDer(s_folder / "good.der");
    // The id has to be made with the same hash as the request's, SHA-1, or the two would differ
    // for the same certificate.
    OcspCertIdPtr expected(OCSP_cert_to_id(EVP_sha1(), subject.get(), issuer.get()));
    EXPECT_EQ(OCSP_id_cmp(OCSP_onereq_get0_id(OCSP_request_onereq_get0(request.get(), 0)),
                          expected.get()),
              0);
    // The search starts after index -1, at the first extension, and gives a negative number when
    // there is none.
    EXPECT_GE(OCSP_REQUEST_get_ext_by_NID(request.get(), NID_id_pkix_OCSP_Nonce, -1), 0);
    EXPECT_EQ(server.Connections(), 1);
}

TEST_F(StatusCheckTest, AProxyInTheEnvironmentCarriesTheRequest)
{
    // The issuer's port is free for the proxy, since the CA is on the card and need not be
    // fetched.
    CannedServer proxy(s_issuerPort, CannedServer::Mode::Answer,
                       OcspHttp(ErrorAnswer(OCSP_RESPONSE_STATUS_TRYLATER)));
    ASSERT_TRUE(proxy.Started());
    const std::string proxyUrl = "http://127.0.0.1:" + std::to_string(s_issuerPort);
    // Replaces the empty value the fixture set, for the rest of this test.
    ScopedEnvironment viaProxy("http_proxy", proxyUrl.c_str());

    const StatusCheckResult result = Check(RequestFor("good"));

    // Nothing listens at the responder's own port. An answer that arrived but was not valid
    // therefore came through the proxy; a direct attempt would have found the responder
    // unreachable.
    EXPECT_EQ(result.failure, CheckFailure::NotAValidAnswer);
    const std::string sent = proxy.LastRequest();
    // The request line names the responder in full, for the proxy to pass it on.
    EXPECT_EQ(sent.rfind("POST " + ResponderUrl() + " HTTP/1.0\r\n", 0), 0u) << sent;
}

TEST_F(StatusCheckTest, CancelEndsAWaitAtOnce)
{
    CannedServer server(s_responderPort, CannedServer::Mode::Silent);
    ASSERT_TRUE(server.Started());
    StatusCheckRequest request = RequestFor("good");
    // Far longer than the test waits, so a quick end can come from the cancel and not from the
    // limit.
    request.timeLimit = 60s;
    CancelSignal cancel;
    std::optional<StatusCheckResult> result;
    std::thread worker([&] { result = RunStatusCheck(request, cancel); });
    // Cancelled once the exchange waits for the answer: the responder has the whole request.
    const auto limit = std::chrono::steady_clock::now() + 10s;
    // The server stores a request once it is complete, so a non-empty text means that the client
    // has sent everything. The limit keeps a broken exchange from looping here for ever.
    while (server.LastRequest().empty() && std::chrono::steady_clock::now() < limit)
        std::this_thread::yield();
    const auto cancelled = std::chrono::steady_clock::now();
    cancel.Raise();
    // After the join the worker's result can be read without a lock.
    worker.join();
    const auto took = std::chrono::steady_clock::now() - cancelled;

    ASSERT_TRUE(result);
    EXPECT_EQ(result->failure, CheckFailure::Cancelled);
    EXPECT_LT(took, 1s);
    EXPECT_EQ(result->logLines.back(), "Status: could not check: cancelled");
}

// The rows' names become the last part of the test names, so one case can be picked with a filter
// such as *responder_busy.
INSTANTIATE_TEST_SUITE_P(Cases, StatusAnswerTest, ::testing::ValuesIn(kAnswerCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
