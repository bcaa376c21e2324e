/*
 * Checks how a decoded certificate becomes a record of display texts: names, personal number,
 * issuer and validity times. Each test builds a certificate from a request and compares the record
 * field by field as UTF-8. The kind is passed in by the caller and copied to the record, not
 * derived from the certificate.
 */
#include "CertificateTestSupport.h"

#include "cert/CertificateDescription.h"

#include <gtest/gtest.h>

using personalisation::CertificateRequest;

namespace {

class DescribeHolderCertificateTest : public testing::Test
{
protected:
    // The validity texts depend on these two process-wide settings. gtest builds a new fixture for
    // each test, so both are set before the body runs and restored after it.
    ScopedTimeZone m_zone{"UTC"};
    ScopedLocale m_locale{"C"};
};

TEST_F(DescribeHolderCertificateTest, FillsEveryFieldButTheBytes)
{
    CertificateRequest request;
    request.givenName = "Līga";
    request.surname = "Kalniņa";
    request.commonName = "Līga Kalniņa";
    request.serialNumber = "PNOLV-120305-12345";
    request.issuerCommonName = "E-ME SI (PN) CA";
    request.notBefore = "120305140709Z";
    // Local time two hours ahead of UTC with a fraction: 14:07:09.5 becomes 12:07:09 UTC, and the
    // half second is dropped.
    request.notAfter = "20170305140709.5+0200";
    const X509Ptr certificate = MakeX509(request);
    ASSERT_TRUE(certificate);

    const CertificateRecord record =
        DescribeHolderCertificate(certificate.get(), CertificateKind::Ciphering);
    EXPECT_EQ(record.kind, CertificateKind::Ciphering);
    EXPECT_EQ(Utf8(record.firstName), "Līga");
    EXPECT_EQ(Utf8(record.lastName), "Kalniņa");
    EXPECT_EQ(Utf8(record.personalNumber), "PNOLV-120305-12345");
    EXPECT_EQ(Utf8(record.authorityName), "E-ME SI (PN) CA");
    EXPECT_EQ(Utf8(record.validFrom), "Monday,  March  05,  2012 02:07:09 PM");
    EXPECT_EQ(Utf8(record.validTo), "Sunday,  March  05,  2017 12:07:09 PM");
    EXPECT_EQ(record.derBytes.GetDataLen(), 0u);
}

TEST_F(DescribeHolderCertificateTest, LeavesMissingValuesAndRejectedTimesEmpty)
{
    CertificateRequest request;
    // Without given name and surname the common name is split at its first space. This one has no
    // space, so all of it becomes the first name.
    request.commonName = "Dārta";
    request.issuerCommonName.clear();
    // A year before 1900 is rejected, which leaves only this text empty. The two-digit year 49
    // below is read as 2049 and is still shown.
    request.notBefore = "18991231235959Z";
    request.notAfter = "491231235959Z";
    const X509Ptr certificate = MakeX509(request);
    ASSERT_TRUE(certificate);

    const CertificateRecord record =
        DescribeHolderCertificate(certificate.get(), CertificateKind::Authentication);
    EXPECT_EQ(Utf8(record.firstName), "Dārta");
    EXPECT_EQ(Utf8(record.lastName), "");
    EXPECT_EQ(Utf8(record.personalNumber), "");
    EXPECT_EQ(Utf8(record.authorityName), "");
    EXPECT_EQ(Utf8(record.validFrom), "");
    EXPECT_EQ(Utf8(record.validTo), "Friday,  December  31,  2049 11:59:59 PM");
}

} // namespace
