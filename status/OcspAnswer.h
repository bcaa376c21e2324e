// The OCSP request for one certificate, and the judgement of whatever bytes come back.
#pragma once

#include <openssl/ocsp.h>

#include <cstddef>
#include <ctime>
#include <string>
#include <vector>

#include "status/StatusCheckResult.h"
#include "status/StatusPointers.h"

// No responder's signed answer for one certificate comes near this; a longer body is refused
// unread.
constexpr std::size_t kMaxOcspAnswerBytes = 64 * 1024;

// How far this computer's clock and the responder's may disagree. Clocks kept by NTP agree to
// well under a second, but a desktop that has been asleep or has no network time source drifts
// by minutes; five minutes is what OpenSSL's own OCSP client allows.
constexpr long kClockSkewSeconds = 5 * 60;
// An answer without a nextUpdate promises nothing about later: it is taken only this soon
// after its thisUpdate.
constexpr long kMaxAgeWithoutNextUpdateSeconds = 60 * 60;

struct OcspQuestion
{
    OcspCertIdPtr certificateId;
    OcspRequestPtr request;
};

// One request for the certificate, by its issuer's name and key hash, with a fresh nonce.
// Both null if OpenSSL fails.
OcspQuestion MakeOcspQuestion(const X509* certificate, const X509* issuer);

struct OcspVerdict
{
    RevocationState state = RevocationState::CouldNotCheck;
    CheckFailure failure = CheckFailure::NotAValidAnswer;
    std::time_t revokedAt = 0;
    int revocationReason = -1;
    // What was wrong with the answer, or what was odd but accepted, for the log.
    std::string detail;
};

// Judges an answer to the question: a successful basic response, signed by the issuer or by
// a responder the issuer certified for OCSP signing, carrying the question's nonce if it
// carries one, with a status for this certificate that is fresh at now.
OcspVerdict JudgeOcspAnswer(const unsigned char* bytes, std::size_t length,
                            const OcspQuestion& question, X509* issuer, std::time_t now);
