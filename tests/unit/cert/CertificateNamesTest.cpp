#include "CertificateTestSupport.h"

#include "cert/CertificateNames.h"

#include <gtest/gtest.h>

#include <openssl/objects.h>

using personalisation::CertificateRequest;

namespace {

struct HolderNameCase
{
    const char* givenName;
    const char* surname;
    const char* commonName;
    const char* firstName;
    const char* lastName;
};

const HolderNameCase holderNameCases[] = {
    // Given name and surname win; the common name is not looked at.
    {"Dārta", "Smilškalne", "Other Person", "Dārta", "Smilškalne"},
    // Neither present: the common name split at its first space.
    {"", "", "Dārta", "Dārta", ""},
    {"", "", "Dārta Smilškalne", "Dārta", "Smilškalne"},
    {"", "", "Anna Marija Ozoliņa", "Anna", "Marija Ozoliņa"},
    // Only one present: the other stays empty.
    {"Anna", "", "Anna Ozoliņa", "Anna", ""},
    {"", "Ozoliņa", "Anna Ozoliņa", "", "Ozoliņa"},
    {"", "", "", "", ""},
};

TEST(GetHolderName, TakesGivenNameAndSurnameElseSplitsTheCommonName)
{
    for (const HolderNameCase& c : holderNameCases) {
        SCOPED_TRACE(std::string(c.givenName) + "/" + c.surname + "/" + c.commonName);
        CertificateRequest request;
        request.givenName = c.givenName;
        request.surname = c.surname;
        request.commonName = c.commonName;
        const X509Ptr certificate = MakeX509(request);
        ASSERT_TRUE(certificate);
        const HolderName holder = GetHolderName(certificate.get());
        EXPECT_EQ(Utf8(holder.firstName), c.firstName);
        EXPECT_EQ(Utf8(holder.lastName), c.lastName);
    }
}

TEST(GetNameEntryText, ReadsSubjectOrIssuerEntries)
{
    CertificateRequest request;
    request.commonName = "Dārta Smilškalne";
    request.serialNumber = "PNOLV-120305-12345";
    request.issuerCommonName = "E-ME SI (PN) CA";
    const X509Ptr certificate = MakeX509(request);
    ASSERT_TRUE(certificate);

    EXPECT_EQ(Utf8(GetNameEntryText(certificate.get(), NID_serialNumber, false)),
              "PNOLV-120305-12345");
    EXPECT_EQ(Utf8(GetNameEntryText(certificate.get(), NID_commonName, true)), "E-ME SI (PN) CA");
    EXPECT_EQ(Utf8(GetNameEntryText(certificate.get(), NID_commonName, false)), "Dārta Smilškalne");
    // Absent entries, in the subject and in the issuer.
    EXPECT_EQ(Utf8(GetNameEntryText(certificate.get(), NID_givenName, false)), "");
    EXPECT_EQ(Utf8(GetNameEntryText(certificate.get(), NID_serialNumber, true)), "");
    EXPECT_EQ(Utf8(GetNameEntryText(nullptr, NID_commonName, false)), "");
}

TEST(GetNameEntryText, KeepsEveryLatvianLetter)
{
    const std::string letters = "āēīūčģķļņšž ĀĒĪŪČĢĶĻŅŠŽ";
    CertificateRequest request;
    request.givenName = letters;
    request.issuerCommonName = letters;
    const X509Ptr certificate = MakeX509(request);
    ASSERT_TRUE(certificate);

    const wxString text = GetNameEntryText(certificate.get(), NID_givenName, false);
    EXPECT_EQ(text.length(), 23u);
    EXPECT_EQ(Utf8(text), letters);
    EXPECT_EQ(Utf8(GetNameEntryText(certificate.get(), NID_commonName, true)), letters);
}

// The text is read back in pieces of at most 1023 bytes; a two-byte letter at bytes 1022 and
// 1023 is split between the first piece and the second.
TEST(GetNameEntryText, KeepsALetterSplitBetweenTwoReads)
{
    const std::string value = std::string(1022, 'a') + "ā" + std::string(1100, 'b') + "ž";
    CertificateRequest request;
    request.surname = value;
    const X509Ptr certificate = MakeX509(request);
    ASSERT_TRUE(certificate);

    const wxString text = GetNameEntryText(certificate.get(), NID_surname, false);
    EXPECT_EQ(text.length(), 1022u + 1 + 1100 + 1);
    EXPECT_EQ(Utf8(text), value);
}

// Some issuers write names as BMPString (UCS-2); they come back as the same letters.
TEST(GetNameEntryText, ConvertsOtherStringTypes)
{
    const X509Ptr certificate(X509_new());
    ASSERT_TRUE(certificate);
    // "Līga" in big-endian UCS-2.
    const unsigned char bmp[] = {0x00, 'L', 0x01, 0x2B, 0x00, 'g', 0x00, 'a'};
    X509_NAME* subject = X509_get_subject_name(certificate.get());
    ASSERT_EQ(X509_NAME_add_entry_by_NID(subject, NID_givenName, V_ASN1_BMPSTRING, bmp, sizeof bmp,
                                         -1, 0),
              1);

    EXPECT_EQ(Utf8(GetNameEntryText(certificate.get(), NID_givenName, false)), "Līga");
}

} // namespace
