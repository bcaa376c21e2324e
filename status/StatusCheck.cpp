/*
 * Carries one status check from certificate bytes to a finished result: decode, find the issuer,
 * judge the chain, ask one OCSP responder, judge its answer. A single result object passes through
 * these steps, and a step that fails leaves through one helper, so chain findings and log lines
 * gathered before a failure still reach the caller. The issuer must come first, because the OCSP
 * request and the judgement of its answer both need it. What the chain says is recorded but does
 * not stop the check.
 */
#include "status/StatusCheck.h"

#include <openssl/err.h>
#include <openssl/ocsp.h>

#include "status/CancelSignal.h"
#include "status/CertificateAddresses.h"
#include "status/HttpExchange.h"
#include "status/IssuerSearch.h"
#include "status/OcspAnswer.h"

namespace {

// Null when OpenSSL cannot parse the bytes. The parse error would stay in this thread's OpenSSL
// error queue, so the queue is emptied before a later call can take it for its own.
X509Ptr Decode(const std::vector<unsigned char>& der)
{
    // d2i_X509 moves the pointer it is given past what it parsed, so it gets a local one.
    const unsigned char* cursor = der.data();
    X509Ptr certificate(d2i_X509(nullptr, &cursor, static_cast<long>(der.size())));
    ERR_clear_error();
    return certificate;
}

const char* FailureForLog(CheckFailure failure)
{
    switch (failure) {
    case CheckFailure::None:
        return "";
    case CheckFailure::NoResponderNamed:
        return "no responder named";
    case CheckFailure::IssuerNotFound:
        return "issuer not found";
    case CheckFailure::ResponderUnreachable:
        return "the responder could not be reached";
    case CheckFailure::NoAnswerInTime:
        return "no answer in time";
    case CheckFailure::NotSignedByIssuer:
        return "an answer not signed by the issuer";
    case CheckFailure::AnswerTooOld:
        return "an answer too old";
    case CheckFailure::NotAValidAnswer:
        return "not a valid answer";
    case CheckFailure::Cancelled:
        return "cancelled";
    case CheckFailure::CouldNotStart:
        return "the check could not start";
    }
    return "";
}

// Takes the result by value so that callers can move theirs in and return what comes back. State
// and failure are set before the description is made, since the description reads both:
// NoAnswerInTime ends the log with "Status: could not check: no answer in time".
StatusCheckResult CouldNotCheck(StatusCheckResult result, CheckFailure failure)
{
    result.state = RevocationState::CouldNotCheck;
    result.failure = failure;
    result.logLines.push_back(DescribeResultForLog(result));
    return result;
}

CheckFailure FailureOfExchange(HttpFailure failure)
{
    switch (failure) {
    case HttpFailure::TimedOut:
        return CheckFailure::NoAnswerInTime;
    case HttpFailure::Cancelled:
        return CheckFailure::Cancelled;
    case HttpFailure::Unreachable:
        return CheckFailure::ResponderUnreachable;
    // An address that cannot be used counts the same as no address at all.
    case HttpFailure::BadAddress:
        return CheckFailure::NoResponderNamed;
    // None is here to complete the switch; RunStatusCheck calls this only after an exchange that
    // failed.
    case HttpFailure::None:
    case HttpFailure::BadAnswer:
        break;
    }
    return CheckFailure::NotAValidAnswer;
}

// The first responder address the exchange can use; the others (https, other schemes) are
// named in the log and left alone, since no other address may be asked.
std::string UsableResponder(const CertificateAddresses& addresses, std::vector<std::string>& log)
{
    for (const std::string& address : addresses.ocspResponders) {
        if (address.rfind("http://", 0) == 0)
            return address;
        log.push_back("The OCSP responder address " + address + " is not a plain http address");
    }
    return {};
}

} // namespace

StatusCheckResult RunStatusCheck(const StatusCheckRequest& request, const CancelSignal& cancel)
{
    StatusCheckResult result;
    const X509Ptr certificate = Decode(request.certificate);
    if (!certificate) {
        // The failure value for this case is shared with a missing issuer; this line is what tells
        // the two apart in the log.
        result.logLines.emplace_back("The certificate cannot be decoded");
        return CouldNotCheck(std::move(result), CheckFailure::IssuerNotFound);
    }
    std::vector<X509Ptr> cardCaCertificates;
    for (const auto& der : request.cardCaCertificates) {
        // A CA certificate that does not decode is left out without a log line, and the rest still
        // take part.
        if (X509Ptr ca = Decode(der))
            cardCaCertificates.push_back(std::move(ca));
    }
    X509StorePtr trustStore(X509_STORE_new());
    if (!trustStore || X509_STORE_set_default_paths(trustStore.get()) != 1)
        result.logLines.emplace_back("The system's trust store cannot be opened");
    ERR_clear_error();

    const CertificateAddresses addresses = ReadCertificateAddresses(certificate.get());
    const IssuerSearch search{cardCaCertificates, addresses, trustStore.get(), request.timeLimit,
                              cancel};
    FoundIssuer issuer = FindIssuer(certificate.get(), search, result.logLines);
    // Asked before the certificate is, since a cancelled search that found nothing would otherwise
    // be reported as IssuerNotFound.
    if (issuer.cancelled)
        return CouldNotCheck(std::move(result), CheckFailure::Cancelled);
    if (!issuer.certificate)
        return CouldNotCheck(std::move(result), CheckFailure::IssuerNotFound);
    result.chain.issuerSource = issuer.source;
    result.chain.issuerAddress = issuer.address;
    // Fills in the chain findings that the next two log lines read. Neither finding ends the
    // check, so a Good state can stand beside a signature that does not verify, and callers must
    // look at both.
    JudgeChain(certificate.get(), issuer.certificate.get(), cardCaCertificates, trustStore.get(),
               result.chain);
    result.logLines.emplace_back(result.chain.signatureVerifies
                                     ? "The certificate's signature verifies with the issuer's key"
                                     : "The certificate's signature does not verify with the "
                                       "issuer's key");
    result.logLines.push_back(result.chain.leadsToTrustedRoot
                                  ? std::string("The issuer leads to a root the system trusts")
                                  : "The issuer leads to no root the system trusts: " +
                                        result.chain.chainProblem);

    // Stored before the exchange, so a result that fails later still names the responder.
    result.responder = UsableResponder(addresses, result.logLines);
    if (result.responder.empty())
        return CouldNotCheck(std::move(result), CheckFailure::NoResponderNamed);

    const OcspQuestion question = MakeOcspQuestion(certificate.get(), issuer.certificate.get());
    if (!question.request) {
        result.logLines.emplace_back("The OCSP request cannot be made");
        return CouldNotCheck(std::move(result), CheckFailure::NotAValidAnswer);
    }
    result.logLines.push_back("Asking the OCSP responder at " + result.responder);
    HttpRequest exchange;
    exchange.url = result.responder;
    exchange.bodyType = ASN1_ITEM_rptr(OCSP_REQUEST);
    // Borrowed from the question, which has to outlive the exchange and is used again to judge the
    // answer. The body type above must describe this same structure, because OpenSSL encodes the
    // body by it.
    exchange.body = reinterpret_cast<const ASN1_VALUE*>(question.request.get());
    exchange.contentType = "application/ocsp-request";
    exchange.expectedType = "application/ocsp-response";
    exchange.maxAnswerBytes = kMaxOcspAnswerBytes;
    // Counted from here, so time spent finding the issuer is not taken from the responder: the
    // default 10000 ms end ten seconds from now. A steady clock keeps a change of system time from
    // moving the deadline.
    exchange.deadline = std::chrono::steady_clock::now() + request.timeLimit;
    const HttpAnswer answer = ExchangeOverHttp(exchange, cancel);
    if (answer.failure != HttpFailure::None) {
        if (answer.failure != HttpFailure::Cancelled)
            result.logLines.push_back("The OCSP exchange failed: " + answer.detail);
        return CouldNotCheck(std::move(result), FailureOfExchange(answer.failure));
    }

    // One clock reading is both the moment freshness is judged at and the moment reported. It
    // stays 0 in a result that left earlier.
    result.checkedAt = std::time(nullptr);
    const OcspVerdict verdict = JudgeOcspAnswer(answer.body.data(), answer.body.size(), question,
                                                issuer.certificate.get(), result.checkedAt);
    // Logged before the failure is looked at, because an accepted answer can carry a detail too.
    if (!verdict.detail.empty())
        result.logLines.push_back("OCSP answer: " + verdict.detail);
    if (verdict.failure != CheckFailure::None)
        return CouldNotCheck(std::move(result), verdict.failure);
    result.state = verdict.state;
    result.revokedAt = verdict.revokedAt;
    result.revocationReason = verdict.revocationReason;
    result.logLines.push_back(DescribeResultForLog(result));
    return result;
}

std::string DescribeResultForLog(const StatusCheckResult& result)
{
    switch (result.state) {
    case RevocationState::Good:
        return "Status: good";
    case RevocationState::Revoked: {
        char when[64] = "";
        std::tm fields{};
        // gmtime_r fills a struct of the caller's own, where gmtime would share one between
        // threads, and the check can run on a worker. A time of 86400 with reason 1 gives "Status:
        // revoked on 1970-01-02 00:00:00 UTC, reason keyCompromise".
        if (gmtime_r(&result.revokedAt, &fields) != nullptr)
            std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S UTC", &fields);
        // Code 0 is a reason the responder gave (unspecified), so only a negative value means
        // none.
        const char* reason = result.revocationReason >= 0
                                 ? OCSP_crl_reason_str(result.revocationReason)
                                 : "none given";
        return std::string("Status: revoked on ") + when + ", reason " + reason;
    }
    case RevocationState::Unknown:
        return "Status: unknown to the issuer";
    case RevocationState::CouldNotCheck:
        break;
    }
    return std::string("Status: could not check: ") + FailureForLog(result.failure);
}
