/*
 * Checks that decoding accepts exactly one complete DER certificate and returns null for other
 * input. Valid bytes come from the certificate factory, and the refused inputs are mostly made by
 * passing the same bytes with a wrong length or pointer.
 */
#include "CertificateTestSupport.h"

#include "cert/CertificateDecoding.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(DecodeCertificate, DecodesTheFactorysCertificate)
{
    personalisation::CertificateRequest request;
    request.commonName = "Dārta Smilškalne";
    const std::vector<unsigned char> der = personalisation::MakeCertificate(request);
    ASSERT_FALSE(der.empty());
    const X509Ptr certificate = DecodeCertificate(der.data(), der.size());
    ASSERT_TRUE(certificate);
    // With a null output i2d_X509 only returns the encoded length.
    EXPECT_EQ(i2d_X509(certificate.get(), nullptr), static_cast<int>(der.size()));
}

TEST(DecodeCertificate, RefusesBytesThatAreNoCertificate)
{
    personalisation::CertificateRequest request;
    const std::vector<unsigned char> der = personalisation::MakeCertificate(request);
    ASSERT_FALSE(der.empty());
    const std::vector<unsigned char> text = {'n', 'o', 't', ' ', 'D', 'E', 'R'};

    EXPECT_FALSE(DecodeCertificate(text.data(), text.size()));
    // One byte short, the outer DER length promises more content than the buffer holds.
    EXPECT_FALSE(DecodeCertificate(der.data(), der.size() - 1));
    EXPECT_FALSE(DecodeCertificate(der.data(), 0));
    EXPECT_FALSE(DecodeCertificate(nullptr, der.size()));
}

} // namespace
