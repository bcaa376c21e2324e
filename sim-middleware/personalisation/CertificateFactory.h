// Certificates for the simulated card and for tests: holder and CA certificates whose purpose
// checks, names and validity times are chosen by the caller, signed with a throwaway key.
#pragma once

#include <openssl/asn1.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace personalisation {

// What a holder certificate may be used for, in the sense of OpenSSL's purpose checks.
enum class Purpose
{
    SmimeSigning,    // X509_PURPOSE_SMIME_SIGN
    SmimeEncryption, // X509_PURPOSE_SMIME_ENCRYPT
    SslClient,       // X509_PURPOSE_SSL_CLIENT
};

enum class TimeEncoding
{
    UtcTime,
    GeneralizedTime,
};

struct CertificateRequest
{
    // Subject entries as UTF-8; an empty text leaves the entry out. No length limit applies,
    // so names longer than the directory standard's upper bounds can be made.
    std::string givenName, surname, commonName, serialNumber;
    // Common name of the issuer; empty gives an empty issuer name.
    std::string issuerCommonName = "Test eID Issuing Authority";
    // Validity times stored byte for byte as written: a text of exactly 13 characters
    // ("120305140709Z") becomes a UTCTime, any other text a GeneralizedTime
    // ("20120305140709.123Z", "20120305140709+0200"). The text is not checked, so malformed
    // times can be made as well.
    std::string notBefore = "120305140709Z";
    std::string notAfter = "170305140709Z";
    // Overrides the choice by length, for the texts that fit both types: "201203051407Z" is a
    // UTCTime with seconds (2020-12-03 05:14:07) or a GeneralizedTime without (2012-03-05 14:07).
    std::optional<TimeEncoding> notBeforeEncoding;
    std::optional<TimeEncoding> notAfterEncoding;
    // The certificate passes X509_check_purpose for exactly these purposes and fails the other
    // two; an empty list fails all three.
    std::vector<Purpose> purposes;
    // CA certificates carry basicConstraints CA:TRUE and may sign certificates.
    bool isCa = false;
    // The DER encoding is padded with a non-critical extension to at least this many bytes.
    std::size_t minimumSize = 0;
};

// DER encoding of the described certificate; empty if OpenSSL fails.
std::vector<unsigned char> MakeCertificate(const CertificateRequest& request);

struct Asn1TimeDeleter
{
    void operator()(ASN1_TIME* time) const { ASN1_TIME_free(time); }
};
using Asn1TimePtr = std::unique_ptr<ASN1_TIME, Asn1TimeDeleter>;

// The encoding MakeCertificate picks for a validity text: UTCTime for 13 characters.
TimeEncoding EncodingForText(std::string_view text);

// An ASN.1 time holding exactly these characters under the given type. Unlike
// ASN1_TIME_set_string, nothing is normalised or checked. Null if OpenSSL fails.
Asn1TimePtr MakeAsn1Time(std::string_view text, TimeEncoding encoding);

} // namespace personalisation
