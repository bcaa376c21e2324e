// Whether a holder's certificate is still good: its issuer found and its chain judged, then
// the OCSP responder the certificate names asked. Makes no module call: the card's CA
// certificates are read beforehand and handed over as bytes, so the check can run on a
// worker thread.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "status/StatusCheckResult.h"

class CancelSignal;

struct StatusCheckRequest
{
    std::vector<unsigned char> certificate;
    std::vector<std::vector<unsigned char>> cardCaCertificates;
    // How long each exchange with a server may take, from the connection to the last byte.
    std::chrono::milliseconds timeLimit{10000};
};

// The trust store is the system's (OpenSSL's default paths, which SSL_CERT_FILE and
// SSL_CERT_DIR move). A raised signal ends the check at its next wait with Cancelled.
StatusCheckResult RunStatusCheck(const StatusCheckRequest& request, const CancelSignal& cancel);

// The result in the log's words: "Good", "Revoked on 2026-05-01 10:00:00 UTC, reason
// keyCompromise", "Unknown to the issuer", "Could not check: no answer in time".
std::string DescribeResultForLog(const StatusCheckResult& result);
