/*
 * Looks for an issuer's certificate in three places in turn, the card, the addresses the
 * certificate names and the trust store, and judges a found issuer in a separate step. The search
 * matches candidates by names and key identifiers and verifies no signature, so what FindIssuer
 * returns is only a match until JudgeChain has checked the signature and the path to a root.
 * OpenSSL's error queue is emptied after attempts that may fail, so that old errors do not show up
 * in later messages.
 */
#include "status/IssuerSearch.h"

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include "status/CancelSignal.h"
#include "status/HttpExchange.h"

namespace {

bool Issued(X509* issuer, X509* certificate)
{
    return X509_check_issued(issuer, certificate) == X509_V_OK;
}

X509Ptr FetchIssuer(const std::string& address, X509* certificate, const IssuerSearch& search,
                    std::vector<std::string>& log, bool& cancelled)
{
    HttpRequest request;
    request.url = address;
    request.maxAnswerBytes = kMaxIssuerCertificateBytes;
    // The limit starts afresh for each address: with 10 seconds and two silent servers the search
    // may take about 20.
    request.deadline = std::chrono::steady_clock::now() + search.timeLimit;
    // No expected type is set, so any content type passes and the DER decoding below decides.
    const HttpAnswer answer = ExchangeOverHttp(request, search.cancel);
    if (answer.failure == HttpFailure::Cancelled) {
        cancelled = true;
        return nullptr;
    }
    if (answer.failure != HttpFailure::None) {
        log.push_back("Fetching the issuer's certificate from " + address +
                      " failed: " + answer.detail);
        return nullptr;
    }
    const unsigned char* cursor = answer.body.data();
    X509Ptr candidate(d2i_X509(nullptr, &cursor, static_cast<long>(answer.body.size())));
    ERR_clear_error();
    // d2i_X509 moves the cursor past what it read; if it stops short of the end, something follows
    // the certificate and the answer is refused.
    if (!candidate || cursor != answer.body.data() + answer.body.size()) {
        log.push_back("The answer from " + address + " is not a DER certificate");
        return nullptr;
    }
    if (!Issued(candidate.get(), certificate)) {
        log.push_back("The certificate from " + address + " did not issue this certificate");
        return nullptr;
    }
    return candidate;
}

X509Ptr IssuerInStore(X509* certificate, X509_STORE* store)
{
    X509StoreContextPtr context(X509_STORE_CTX_new());
    if (!context || X509_STORE_CTX_init(context.get(), store, certificate, nullptr) != 1)
        return nullptr;
    // The get1 call hands over a reference of its own, which the returned pointer later releases.
    X509* issuer = nullptr;
    if (X509_STORE_CTX_get1_issuer(&issuer, context.get(), certificate) != 1)
        issuer = nullptr;
    ERR_clear_error();
    return X509Ptr(issuer);
}

} // namespace

FoundIssuer FindIssuer(X509* certificate, const IssuerSearch& search, std::vector<std::string>& log)
{
    FoundIssuer found;
    for (const X509Ptr& candidate : search.cardCaCertificates) {
        if (Issued(candidate.get(), certificate)) {
            // The card's list keeps its certificate, so the result gets a copy it can own.
            found.certificate.reset(X509_dup(candidate.get()));
            found.source = IssuerSource::Card;
            log.emplace_back("The issuer's certificate is the CA certificate on the card");
            return found;
        }
    }
    for (const std::string& address : search.addresses.issuerCertificates) {
        found.certificate = FetchIssuer(address, certificate, search, log, found.cancelled);
        // A cancel ends the whole search: neither the next address nor the trust store is tried.
        if (found.cancelled)
            return found;
        if (found.certificate) {
            found.source = IssuerSource::Fetched;
            found.address = address;
            log.push_back("The issuer's certificate was fetched from " + address);
            return found;
        }
    }
    found.certificate = IssuerInStore(certificate, search.trustStore);
    if (found.certificate) {
        found.source = IssuerSource::TrustStore;
        log.emplace_back("The issuer's certificate is in the system's trust store");
        return found;
    }
    log.emplace_back("The issuer's certificate was not found");
    return found;
}

void JudgeChain(X509* certificate, X509* issuer, const std::vector<X509Ptr>& cardCaCertificates,
                X509_STORE* trustStore, ChainFindings& findings)
{
    findings.signatureVerifies = X509_verify(certificate, X509_get0_pubkey(issuer)) == 1;

    X509StoreContextPtr context(X509_STORE_CTX_new());
    // The stack borrows the card's certificates, which are passed as untrusted helpers: they may
    // link the issuer to a root, but being on the card does not make them one.
    BorrowedCertificateStackPtr intermediates(sk_X509_new_null());
    bool ready = context && intermediates;
    for (const X509Ptr& candidate : cardCaCertificates)
        ready = ready && sk_X509_push(intermediates.get(), candidate.get()) > 0;
    // The path is built from the issuer upwards, so the holder's certificate itself takes no part
    // in it; its signature was checked above.
    ready =
        ready && X509_STORE_CTX_init(context.get(), trustStore, issuer, intermediates.get()) == 1;
    findings.leadsToTrustedRoot = ready && X509_verify_cert(context.get()) == 1;
    if (!findings.leadsToTrustedRoot)
        findings.chainProblem =
            ready ? X509_verify_cert_error_string(X509_STORE_CTX_get_error(context.get()))
                  : "the check could not start";
    ERR_clear_error();
}
