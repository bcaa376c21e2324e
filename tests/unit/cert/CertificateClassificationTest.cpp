/*
 * Checks that a certificate gets one kind from the purposes it is fit for, by a fixed precedence
 * when there are several, and that CA certificates are recognised. Most certificates come straight
 * from a request through MakeX509. One test goes further: it damages the decoded object, encodes
 * it again and decodes the result, so that the functions under test meet extensions OpenSSL cannot
 * parse. A null certificate or one without a fitting purpose gives an empty kind.
 */
#include "CertificateTestSupport.h"

#include "cert/CertificateClassification.h"
#include "cert/CertificateDecoding.h"

#include <gtest/gtest.h>

#include <openssl/x509v3.h>

#include <memory>
#include <vector>

using personalisation::CertificateRequest;
using personalisation::Purpose;

namespace {

struct ClassificationCase
{
    const char* name;
    std::vector<Purpose> purposes;
    std::optional<CertificateKind> kind;
};

const ClassificationCase classificationCases[] = {
    {"signing", {Purpose::SmimeSigning}, CertificateKind::Signature},
    {"encryption", {Purpose::SmimeEncryption}, CertificateKind::Ciphering},
    {"client", {Purpose::SslClient}, CertificateKind::Authentication},
    // Signing is tried first, then encryption, then client authentication.
    {"signing+client", {Purpose::SmimeSigning, Purpose::SslClient}, CertificateKind::Signature},
    {"signing+encryption",
     {Purpose::SmimeSigning, Purpose::SmimeEncryption},
     CertificateKind::Signature},
    {"encryption+client",
     {Purpose::SmimeEncryption, Purpose::SslClient},
     CertificateKind::Ciphering},
    {"none", {}, std::nullopt},
};

TEST(ClassifyCertificate, TakesTheFirstPurposeInOrder)
{
    for (const ClassificationCase& c : classificationCases) {
        SCOPED_TRACE(c.name);
        CertificateRequest request;
        request.purposes = c.purposes;
        const X509Ptr certificate = MakeX509(request);
        ASSERT_TRUE(certificate);
        EXPECT_EQ(ClassifyCertificate(certificate.get()), c.kind);
        // The request leaves isCa at its default, so no row of the table may pass for a CA
        // certificate, whatever its purposes.
        EXPECT_FALSE(IsCaCertificate(certificate.get()));
    }
}

TEST(IsCaCertificate, RecognisesCaCertificates)
{
    CertificateRequest request;
    request.isCa = true;
    request.commonName = "E-ME SI (PN) CA";
    const X509Ptr certificate = MakeX509(request);
    ASSERT_TRUE(certificate);
    EXPECT_TRUE(IsCaCertificate(certificate.get()));
    EXPECT_FALSE(IsCaCertificate(nullptr));
}

// OpenSSL answers -1, not 0, when it cannot decode a certificate's extensions; such a
// certificate is fit for nothing rather than taken as a signature certificate.
TEST(ClassifyCertificate, PassesOverACertificateWithUndecodableExtensions)
{
    CertificateRequest request;
    request.purposes = {Purpose::SmimeSigning};
    X509Ptr certificate = MakeX509(request);
    ASSERT_TRUE(certificate);
    // Replace the key usage by bytes that are no BIT STRING.
    const int keyUsage = X509_get_ext_by_NID(certificate.get(), NID_key_usage, -1);
    ASSERT_GE(keyUsage, 0);
    // X509_delete_ext hands the removed extension to the caller, who must free it. Removing it
    // first keeps the certificate from carrying two key usage extensions once the broken one is
    // added.
    X509_EXTENSION_free(X509_delete_ext(certificate.get(), keyUsage));
    const std::unique_ptr<ASN1_OCTET_STRING, OpenSslDeleter<ASN1_OCTET_STRING_free>> garbage(
        ASN1_OCTET_STRING_new());
    const unsigned char notABitString[] = {0x30, 0x05, 0x01};
    ASSERT_EQ(ASN1_OCTET_STRING_set(garbage.get(), notABitString, sizeof notABitString), 1);
    const std::unique_ptr<X509_EXTENSION, OpenSslDeleter<X509_EXTENSION_free>> brokenUsage(
        X509_EXTENSION_create_by_NID(nullptr, NID_key_usage, 1, garbage.get()));
    ASSERT_TRUE(brokenUsage);
    // X509_add_ext stores a duplicate, so brokenUsage still owns its own object and frees it.
    // Position -1 appends.
    ASSERT_EQ(X509_add_ext(certificate.get(), brokenUsage.get(), -1), 1);
    // Re-encode (OpenSSL keeps the old encoding of an edited certificate unless told) and
    // decode, as the certificate would come from the card.
    ASSERT_GT(i2d_re_X509_tbs(certificate.get(), nullptr), 0);
    // A null pointer makes i2d_X509 allocate the buffer itself, which then has to be released with
    // OPENSSL_free.
    unsigned char* der = nullptr;
    const int length = i2d_X509(certificate.get(), &der);
    ASSERT_GT(length, 0);
    const X509Ptr broken = DecodeCertificate(der, static_cast<std::size_t>(length));
    // Freed before the next assertion, which would leave the function on failure and leak the
    // buffer. The decoded certificate is used after this point, so it must not refer to these
    // bytes.
    OPENSSL_free(der);
    ASSERT_TRUE(broken);
    // Proves that the setup worked. Since -1 is non-zero, a plain truth test on this answer would
    // count the certificate as fit for signing.
    ASSERT_EQ(X509_check_purpose(broken.get(), X509_PURPOSE_SMIME_SIGN, 0), -1);

    EXPECT_EQ(ClassifyCertificate(broken.get()), std::nullopt);
    EXPECT_FALSE(IsCaCertificate(broken.get()));
}

TEST(ClassifyCertificate, GivesNothingForNoCertificate)
{
    EXPECT_EQ(ClassifyCertificate(nullptr), std::nullopt);
}

} // namespace
