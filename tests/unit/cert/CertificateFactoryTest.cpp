/*
 * Checks the certificate factory itself, because other certificate tests rely on its output
 * meaning what the request says. Requests are turned into certificates and then inspected with
 * OpenSSL's own functions rather than with the project's classification or description code. The
 * tests cover purposes, the CA flag, the stored form of validity times, name entries, padding to a
 * size and the signature.
 */
#include "CertificateTestSupport.h"

#include <gtest/gtest.h>

#include <openssl/objects.h>
#include <openssl/x509v3.h>

#include <string>
#include <vector>

using personalisation::CertificateRequest;
using personalisation::Purpose;

namespace {

struct PurposeCheck
{
    Purpose purpose;
    int openSslPurpose;
};

// The position in this table is the bit number in the purpose mask below, so the loops over three
// bits must change along with it.
const PurposeCheck purposeChecks[] = {
    {Purpose::SmimeSigning, X509_PURPOSE_SMIME_SIGN},
    {Purpose::SmimeEncryption, X509_PURPOSE_SMIME_ENCRYPT},
    {Purpose::SslClient, X509_PURPOSE_SSL_CLIENT},
};

// Every combination of the three purposes, as a holder and as a CA certificate: OpenSSL's
// checks pass for exactly the chosen ones.
TEST(MakeCertificate, PassesExactlyTheChosenPurposeChecks)
{
    for (const bool isCa : {false, true}) {
        // Three bits give the masks 0 to 7. Mask 5, for example, has bits 0 and 2 set and asks for
        // signing and client authentication, while mask 0 asks for no purpose.
        for (unsigned mask = 0; mask < 8; ++mask) {
            CertificateRequest request;
            request.isCa = isCa;
            for (unsigned bit = 0; bit < 3; ++bit) {
                if ((mask & (1u << bit)) != 0) {
                    request.purposes.push_back(purposeChecks[bit].purpose);
                }
            }
            SCOPED_TRACE("purpose mask " + std::to_string(mask) + (isCa ? " CA" : " holder"));
            const X509Ptr certificate = MakeX509(request);
            ASSERT_TRUE(certificate);
            for (unsigned bit = 0; bit < 3; ++bit) {
                const int answer =
                    X509_check_purpose(certificate.get(), purposeChecks[bit].openSslPurpose, 0);
                EXPECT_EQ(answer > 0, (mask & (1u << bit)) != 0) << "purpose bit " << bit;
                // A negative answer means OpenSSL could not decode the extensions. The comparison
                // above would accept it as "not fit" whenever the bit is clear, so it is ruled out
                // separately.
                EXPECT_GE(answer, 0);
            }
            // X509_check_ca has several non-zero answers for different kinds of CA certificate, so
            // only zero against non-zero is compared.
            EXPECT_EQ(X509_check_ca(certificate.get()) != 0, isCa);
        }
    }
}

// A time as written in the request and the ASN.1 type expected to hold it when the request names
// no encoding.
struct StoredTime
{
    const char* text;
    int type;
};

TEST(MakeCertificate, StoresValidityTimesAsWritten)
{
    const StoredTime times[] = {
        {"120305140709Z", V_ASN1_UTCTIME},
        {"20120305140709.123Z", V_ASN1_GENERALIZEDTIME},
        {"201203051407Z", V_ASN1_UTCTIME}, // 13 characters: read as a UTCTime
        {"20120305140709+0200", V_ASN1_GENERALIZEDTIME},
        {"18991231235959Z", V_ASN1_GENERALIZEDTIME},
    };
    for (const StoredTime& time : times) {
        SCOPED_TRACE(time.text);
        CertificateRequest request;
        request.notBefore = time.text;
        request.notAfter = time.text;
        const X509Ptr certificate = MakeX509(request);
        ASSERT_TRUE(certificate);
        // Both ends were given the same text, so one expected type and text serve for both.
        for (const ASN1_TIME* stored :
             {X509_get0_notBefore(certificate.get()), X509_get0_notAfter(certificate.get())}) {
            EXPECT_EQ(ASN1_STRING_type(stored), time.type);
            // The string is built from pointer and length because ASN.1 string data need not end
            // in a null byte.
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(stored)),
                                  static_cast<std::size_t>(ASN1_STRING_length(stored))),
                      time.text);
        }
    }
}

TEST(MakeCertificate, StoresTheChosenTimeType)
{
    CertificateRequest request;
    request.notBefore = "201203051407Z";
    // An explicit encoding overrides the choice by length: these 13 characters would otherwise be
    // stored as a UTCTime. The end time below tests the opposite direction.
    request.notBeforeEncoding = personalisation::TimeEncoding::GeneralizedTime;
    request.notAfter = "20120305140709Z";
    request.notAfterEncoding = personalisation::TimeEncoding::UtcTime;
    const X509Ptr certificate = MakeX509(request);
    ASSERT_TRUE(certificate);
    EXPECT_EQ(ASN1_STRING_type(X509_get0_notBefore(certificate.get())), V_ASN1_GENERALIZEDTIME);
    EXPECT_EQ(ASN1_STRING_type(X509_get0_notAfter(certificate.get())), V_ASN1_UTCTIME);
}

TEST(MakeCertificate, LeavesEmptyEntriesOut)
{
    CertificateRequest request;
    request.commonName = "Dārta Smilškalne";
    request.serialNumber = "PNOLV-120305-12345";
    const X509Ptr certificate = MakeX509(request);
    ASSERT_TRUE(certificate);
    const X509_NAME* subject = X509_get_subject_name(certificate.get());
    // Exactly the two entries set above, so an empty request field adds no entry at all instead of
    // one with an empty value.
    ASSERT_EQ(X509_NAME_entry_count(subject), 2);
    EXPECT_EQ(X509_NAME_get_index_by_NID(subject, NID_givenName, -1), -1);
    EXPECT_EQ(X509_NAME_get_index_by_NID(subject, NID_surname, -1), -1);

    // Names are UTF8String; the serial number is the PrintableString X.520 gives it.
    const auto typeOf = [subject](int nid) {
        // The index is -1 for an absent entry, so this helper is only for entries known to be
        // present.
        const int index = X509_NAME_get_index_by_NID(subject, nid, -1);
        return ASN1_STRING_type(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, index)));
    };
    EXPECT_EQ(typeOf(NID_commonName), V_ASN1_UTF8STRING);
    EXPECT_EQ(typeOf(NID_serialNumber), V_ASN1_PRINTABLESTRING);

    CertificateRequest noIssuer;
    noIssuer.issuerCommonName.clear();
    const X509Ptr anonymous = MakeX509(noIssuer);
    ASSERT_TRUE(anonymous);
    // An issuer without entries is still a name object, just an empty one.
    EXPECT_EQ(X509_NAME_entry_count(X509_get_issuer_name(anonymous.get())), 0);
}

TEST(MakeCertificate, PadsToTheMinimumSize)
{
    CertificateRequest request;
    request.commonName = "Dārta Smilškalne";
    request.purposes = {Purpose::SmimeSigning};
    const std::vector<unsigned char> plain = personalisation::MakeCertificate(request);
    // Without this the size check below could pass with no padding added.
    ASSERT_LT(plain.size(), 3000u);

    request.minimumSize = 3000;
    const std::vector<unsigned char> padded = personalisation::MakeCertificate(request);
    EXPECT_GE(padded.size(), 3000u);
    // Padding may overshoot the requested size, but by less than 100 bytes.
    EXPECT_LT(padded.size(), 3100u);
    const unsigned char* cursor = padded.data();
    // d2i_X509 moves cursor past what it has read. Ending exactly at the end of the buffer shows
    // that the padding lies inside the certificate and is not appended after it.
    const X509Ptr certificate(d2i_X509(nullptr, &cursor, static_cast<long>(padded.size())));
    ASSERT_TRUE(certificate);
    EXPECT_EQ(cursor, padded.data() + padded.size());
    EXPECT_GT(X509_check_purpose(certificate.get(), X509_PURPOSE_SMIME_SIGN, 0), 0);
    // The padding must not change what the certificate is fit for.
    EXPECT_EQ(X509_check_purpose(certificate.get(), X509_PURPOSE_SSL_CLIENT, 0), 0);
}

TEST(MakeCertificate, SignsWithTheCertifiedKey)
{
    const X509Ptr certificate = MakeX509(CertificateRequest{});
    ASSERT_TRUE(certificate);
    // X509_verify checks only the signature. Success with the certificate's own public key means
    // that the matching private key signed it, whatever issuer name it carries.
    EXPECT_EQ(X509_verify(certificate.get(), X509_get0_pubkey(certificate.get())), 1);
}

} // namespace
