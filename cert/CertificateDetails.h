// A certificate read whole, for holders and help desks who need more than its page shows:
// every name attribute, the numbers, the algorithms, the extensions and the fingerprints.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <wx/string.h>

// One attribute of a subject or issuer name, in the name's order.
struct NameAttribute
{
    // OpenSSL's short name of the attribute type ("CN", "serialNumber"), or its dotted number
    // when OpenSSL has no name for it.
    std::string type;
    // The attribute's text as UTF-8; when decoded is false, its bytes in hexadecimal.
    wxString value;
    bool decoded = true;
};

// What a certificate extension is to the holder: the six they ask about by name, or another.
enum class ExtensionKind
{
    KeyUsage,
    ExtendedKeyUsage,
    CertificatePolicies,
    SubjectAlternativeNames,
    AuthorityInformationAccess,
    CrlDistributionPoints,
    Other,
};

struct ExtensionDetails
{
    ExtensionKind kind = ExtensionKind::Other;
    // OpenSSL's long name of the extension ("X509v3 Basic Constraints"), or its dotted number.
    std::string name;
    bool critical = false;
    // OpenSSL's own reading of the value, one entry a line, with the indentation it gives
    // nested parts; when decoded is false, one line: the value's bytes in hexadecimal.
    std::vector<wxString> lines;
    bool decoded = true;
    std::size_t valueLength = 0;
};

// Texts as the certificate holds them, in ASCII or UTF-8: never translated. A field that could
// not be read stays empty.
struct CertificateDetails
{
    // False when the bytes are no DER certificate at all; nothing else is then filled.
    bool decoded = false;
    std::vector<NameAttribute> subject;
    std::vector<NameAttribute> issuer;
    long version = 0;
    // Hexadecimal, upper case, as "openssl x509 -serial" writes it ("-" before a negative one).
    wxString serialNumber;
    // UTC, "2024-01-15 09:30:00 UTC".
    wxString validFrom;
    wxString validTo;
    // OpenSSL's names of the algorithms ("sha256WithRSAEncryption", "rsaEncryption").
    wxString signatureAlgorithm;
    wxString publicKeyAlgorithm;
    // The named curve of an elliptic-curve key ("prime256v1"); empty for other keys.
    wxString publicKeyCurve;
    // 0 when OpenSSL cannot read the key.
    int publicKeyBits = 0;
    // Every extension, in the certificate's order.
    std::vector<ExtensionDetails> extensions;
    // "AB:CD:...", as "openssl x509 -fingerprint" writes them.
    wxString sha256Fingerprint;
    wxString sha1Fingerprint;
};

// Reads a DER certificate; bytes after the certificate are ignored. Any bytes may come: what
// cannot be read is marked so, never guessed.
CertificateDetails ReadCertificateDetails(const void* der, std::size_t length);
