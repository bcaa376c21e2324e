// Finding the certificate that issued a holder's certificate, and what the chain says of it.
#pragma once

#include <openssl/x509.h>

#include <chrono>
#include <string>
#include <vector>

#include "status/CertificateAddresses.h"
#include "status/StatusCheckResult.h"
#include "status/StatusPointers.h"

class CancelSignal;

// An issuer's certificate is a few kilobytes; a longer answer from its address is refused.
constexpr std::size_t kMaxIssuerCertificateBytes = 64 * 1024;

struct IssuerSearch
{
    const std::vector<X509Ptr>& cardCaCertificates;
    const CertificateAddresses& addresses;
    X509_STORE* trustStore;
    std::chrono::milliseconds timeLimit;
    const CancelSignal& cancel;
};

struct FoundIssuer
{
    X509Ptr certificate;
    IssuerSource source = IssuerSource::None;
    std::string address;
    bool cancelled = false;
};

// The card's CA certificates first, then each address the authority information access
// names for the issuer (one plain HTTP GET each, DER), then the trust store. A candidate
// counts when its subject and key identifier match the certificate's issuer.
FoundIssuer FindIssuer(X509* certificate, const IssuerSearch& search,
                       std::vector<std::string>& log);

// Fills in whether the certificate's signature verifies with the issuer's key and whether the
// issuer, with the card's CA certificates as intermediates, leads to a root of the store.
void JudgeChain(X509* certificate, X509* issuer, const std::vector<X509Ptr>& cardCaCertificates,
                X509_STORE* trustStore, ChainFindings& findings);
