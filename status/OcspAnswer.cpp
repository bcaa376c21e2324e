/*
 * Builds an OCSP request for one certificate and judges the bytes that come back. MakeOcspQuestion
 * keeps the certificate id and the request, because JudgeOcspAnswer needs both: the request to
 * compare nonces, the id to find the right entry in the answer. Judging goes from the outside in:
 * encoding, responder status, nonce, signature, the signer's right to speak, then the times and
 * the certificate's status. A test that fails returns at once through Refused, so a revocation
 * state is filled in only after the earlier tests have passed.
 */
#include "status/OcspAnswer.h"

#include <openssl/x509v3.h>

#include <memory>

namespace {

OcspVerdict Refused(CheckFailure failure, std::string detail)
{
    OcspVerdict verdict;
    verdict.failure = failure;
    verdict.detail = std::move(detail);
    return verdict;
}

// -1 when time is before moment, 1 when at or after it, 0 when it cannot be read.
int CompareTime(const ASN1_TIME* time, std::time_t moment)
{
    // OpenSSL keeps 0 for a time it cannot read; a time equal to the moment comes back as -1, so
    // equality counts as earlier.
    const int order = X509_cmp_time(time, &moment);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

bool ToUnixTime(const ASN1_TIME* time, std::time_t& moment)
{
    std::tm fields{};
    // The null test is needed because ASN1_TIME_to_tm fills in the current time for null, which
    // would then pass for a real date.
    if (time == nullptr || ASN1_TIME_to_tm(time, &fields) != 1)
        return false;
    // The fields are in UTC and timegm reads them so; mktime would shift them by the local zone.
    moment = timegm(&fields);
    return true;
}

// True when the signer is the issuer itself, or a certificate the issuer signed for OCSP
// signing that is valid now.
bool IsIssuerOrItsDelegate(X509* signer, X509* issuer, std::time_t now, std::string& why)
{
    if (X509_cmp(signer, issuer) == 0)
        return true;
    // X509_check_issued only compares names, identifiers and key usage, so the signature has to be
    // verified as well before the signer counts as certified.
    if (X509_check_issued(issuer, signer) != X509_V_OK ||
        X509_verify(signer, X509_get0_pubkey(issuer)) != 1) {
        why = "the answer is signed by a key the issuer did not certify";
        return false;
    }
    // The flag is needed beside the usage bits: for a certificate without the extended key usage
    // extension OpenSSL returns all bits set, and the second test alone would accept it as an OCSP
    // signer.
    if ((X509_get_extension_flags(signer) & EXFLAG_XKUSAGE) == 0 ||
        (X509_get_extended_key_usage(signer) & XKU_OCSP_SIGN) == 0) {
        why = "the answer's signer is not certified by the issuer for OCSP signing";
        return false;
    }
    if (CompareTime(X509_get0_notBefore(signer), now) > 0 ||
        CompareTime(X509_get0_notAfter(signer), now) < 0) {
        why = "the answer's signer has a certificate that is not valid now";
        return false;
    }
    return true;
}

} // namespace

// The members are moved in only after the last step has succeeded, so a failure leaves both unset.
// The caller has to check for that, since JudgeOcspAnswer uses both without a test.
OcspQuestion MakeOcspQuestion(const X509* certificate, const X509* issuer)
{
    OcspQuestion question;
    OcspCertIdPtr id(OCSP_cert_to_id(EVP_sha1(), certificate, issuer));
    OcspRequestPtr request(OCSP_REQUEST_new());
    if (!id || !request)
        return question;
    // The request takes over the id it is given, so it gets a duplicate and the original stays for
    // finding the entry later. If adding fails, the duplicate is still ours to free.
    OCSP_CERTID* requestId = OCSP_CERTID_dup(id.get());
    if (requestId == nullptr || OCSP_request_add0_id(request.get(), requestId) == nullptr) {
        OCSP_CERTID_free(requestId);
        return question;
    }
    if (OCSP_request_add1_nonce(request.get(), nullptr, -1) != 1)
        return question;
    question.certificateId = std::move(id);
    question.request = std::move(request);
    return question;
}

OcspVerdict JudgeOcspAnswer(const unsigned char* bytes, std::size_t length,
                            const OcspQuestion& question, X509* issuer, std::time_t now)
{
    if (length > kMaxOcspAnswerBytes)
        return Refused(CheckFailure::NotAValidAnswer, "the answer is longer than allowed");
    const unsigned char* cursor = bytes;
    OcspResponsePtr response(d2i_OCSP_RESPONSE(nullptr, &cursor, static_cast<long>(length)));
    if (!response || cursor != bytes + length)
        return Refused(CheckFailure::NotAValidAnswer, "the answer is not an OCSP response");
    const int responseStatus = OCSP_response_status(response.get());
    if (responseStatus != OCSP_RESPONSE_STATUS_SUCCESSFUL)
        return Refused(CheckFailure::NotAValidAnswer, std::string("the responder answered \"") +
                                                          OCSP_response_status_str(responseStatus) +
                                                          "\"");
    OcspBasicResponsePtr basic(OCSP_response_get1_basic(response.get()));
    if (!basic)
        return Refused(CheckFailure::NotAValidAnswer, "the answer holds no basic response");

    std::string oddity;
    // The request carries a nonce, so the value that reaches the default is 0, two nonces that
    // differ; -1 means only the request has one.
    switch (OCSP_check_nonce(question.request.get(), basic.get())) {
    case 1:
        break;
    case -1:
        // Responders that hand out answers made in advance leave the nonce out; such an
        // answer is still judged by its times.
        oddity = "the answer carries no nonce";
        break;
    default:
        return Refused(CheckFailure::NotAValidAnswer,
                       "the answer's nonce is not the one asked with");
    }

    BorrowedCertificateStackPtr known(sk_X509_new_null());
    if (!known || sk_X509_push(known.get(), issuer) <= 0)
        return Refused(CheckFailure::NotAValidAnswer, "no memory for the signer's search");
    // The signer is borrowed from the answer or from the known stack and must not be freed here.
    X509* signer = nullptr;
    if (OCSP_resp_get0_signer(basic.get(), &signer, known.get()) != 1 || signer == nullptr)
        return Refused(CheckFailure::NotSignedByIssuer,
                       "the answer's signer is neither the issuer nor a certificate it carries");
    // With OCSP_NOVERIFY this checks the signature with the key of the signer found above and
    // nothing more: whom that signer may speak for is judged below, against the issuer alone
    // and not against the trust store, whose roots are no authority on this certificate.
    X509StorePtr noStore(X509_STORE_new());
    if (!noStore || OCSP_basic_verify(basic.get(), known.get(), noStore.get(), OCSP_NOVERIFY) != 1)
        return Refused(CheckFailure::NotSignedByIssuer,
                       "the answer's signature does not verify with its signer's key");
    std::string why;
    if (!IsIssuerOrItsDelegate(signer, issuer, now, why))
        return Refused(CheckFailure::NotSignedByIssuer, why);

    int status = -1;
    int reason = -1;
    ASN1_GENERALIZEDTIME* revokedAt = nullptr;
    ASN1_GENERALIZEDTIME* thisUpdate = nullptr;
    ASN1_GENERALIZEDTIME* nextUpdate = nullptr;
    if (OCSP_resp_find_status(basic.get(), question.certificateId.get(), &status, &reason,
                              &revokedAt, &thisUpdate, &nextUpdate) != 1)
        return Refused(CheckFailure::NotAValidAnswer, "the answer is not for this certificate");

    const int madeVersusNow = CompareTime(thisUpdate, now + kClockSkewSeconds);
    // Unreadable times are sorted out first, since a 0 would slip through the greater and less
    // tests below.
    if (madeVersusNow == 0 || (nextUpdate != nullptr && CompareTime(nextUpdate, now) == 0))
        return Refused(CheckFailure::NotAValidAnswer, "the answer's times cannot be read");
    if (madeVersusNow > 0)
        return Refused(CheckFailure::NotAValidAnswer, "the answer is dated in the future");
    if (nextUpdate != nullptr && ASN1_TIME_compare(nextUpdate, thisUpdate) < 0)
        return Refused(CheckFailure::NotAValidAnswer,
                       "the answer's next update comes before its this update");
    // The skew gives the answer some grace. If it were 300 seconds and now 12:00, a next update of
    // 11:56 would still be fresh, being compared with 11:55, and one of 11:54 too old. Without a
    // next update the answer's age since its this update is limited instead, to the maximum age
    // plus the skew.
    const bool stale = nextUpdate != nullptr
                           ? CompareTime(nextUpdate, now - kClockSkewSeconds) < 0
                           : CompareTime(thisUpdate, now - kClockSkewSeconds -
                                                         kMaxAgeWithoutNextUpdateSeconds) < 0;
    if (stale)
        return Refused(CheckFailure::AnswerTooOld, "the answer is too old");

    OcspVerdict verdict;
    verdict.failure = CheckFailure::None;
    verdict.detail = oddity;
    switch (status) {
    case V_OCSP_CERTSTATUS_GOOD:
        verdict.state = RevocationState::Good;
        break;
    case V_OCSP_CERTSTATUS_REVOKED:
        if (!ToUnixTime(revokedAt, verdict.revokedAt))
            return Refused(CheckFailure::NotAValidAnswer,
                           "the answer's revocation time cannot be read");
        verdict.state = RevocationState::Revoked;
        // The reason is -1 when the answer gives none.
        verdict.revocationReason = reason;
        break;
    case V_OCSP_CERTSTATUS_UNKNOWN:
        // Unknown is a proper reply from the responder, so failure stays None and a caller has to
        // look at the state as well.
        verdict.state = RevocationState::Unknown;
        break;
    default:
        return Refused(CheckFailure::NotAValidAnswer, "the answer's status is not one OCSP has");
    }
    return verdict;
}
