// What a status check found: where the issuer came from, what the chain says, and what the
// OCSP responder answered, as values the windows turn into words.
#pragma once

#include <ctime>
#include <string>
#include <vector>

enum class IssuerSource
{
    None,
    Card,
    // Fetched from the address the certificate's authority information access names.
    Fetched,
    TrustStore,
};

enum class RevocationState
{
    Good,
    Revoked,
    Unknown,
    CouldNotCheck,
};

// Why a check could not say Good, Revoked or Unknown.
enum class CheckFailure
{
    None,
    NoResponderNamed,
    IssuerNotFound,
    ResponderUnreachable,
    NoAnswerInTime,
    NotSignedByIssuer,
    AnswerTooOld,
    NotAValidAnswer,
    Cancelled,
    // The program could not start the check (no thread for it).
    CouldNotStart,
};

struct ChainFindings
{
    IssuerSource issuerSource = IssuerSource::None;
    // Where a fetched issuer came from.
    std::string issuerAddress;
    bool signatureVerifies = false;
    bool leadsToTrustedRoot = false;
    // OpenSSL's reason when the issuer leads to no trusted root, for the log.
    std::string chainProblem;
};

struct StatusCheckResult
{
    ChainFindings chain;
    RevocationState state = RevocationState::CouldNotCheck;
    CheckFailure failure = CheckFailure::None;
    // The responder asked; empty when none was.
    std::string responder;
    // When the answer was judged, by this computer's clock.
    std::time_t checkedAt = 0;
    // For a revoked certificate: when, and the CRL reason code (OCSP_REVOKED_STATUS_*), or -1
    // when the responder gave none.
    std::time_t revokedAt = 0;
    int revocationReason = -1;
    // The check's log lines, in the order of its steps; the caller writes them.
    std::vector<std::string> logLines;
};
