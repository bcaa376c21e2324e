#pragma once

#include <optional>

#include <wx/buffer.h>

#include "cert/CertificateRecord.h"

// What a certificate value from the card turned out to be.
struct ParsedCertificate
{
    enum class Outcome
    {
        Holder,      // a holder's authentication, signature or ciphering certificate: record
        Undecodable, // no certificate the program can decode
        Issuer,      // an issuer's (CA) certificate, which belongs to no page
        OtherUse,    // a certificate for none of the three uses: not the holder's
    };
    Outcome outcome;
    std::optional<CertificateRecord> record;
};

// Decodes and classifies a certificate value read from the card, and describes a holder's
// certificate for its page, with the value kept as given. The log says an issuer's
// certificate is passed over, and which holder certificate was found with its subject,
// personal number and authority; the other outcomes leave the log to the caller.
ParsedCertificate ParseCertificateValue(const wxMemoryBuffer& der);
