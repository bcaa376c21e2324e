/*
 * Makes certificates with a factory, some with validity times that leave out the seconds, and
 * checks how they are decoded and completed. Each test turns a request into DER and stops if the
 * factory returns nothing. It then passes the bytes either to the decoder, judged by the validity
 * text a user would read, or to the function that writes in the seconds, judged by the bytes it
 * returns. One table of times serves both paths, giving for each time the form written, the form
 * stored after completion and the text shown.
 */
#include "CertificateTestSupport.h"

#include "cert/CertificateDecoding.h"
#include "cert/MissingSeconds.h"
#include "cert/ValidityTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using personalisation::CertificateRequest;
using personalisation::TimeEncoding;

namespace {

TEST(DecodeCertificate, DecodesTheFactorysCertificate)
{
    personalisation::CertificateRequest request;
    request.commonName = "Dārta Smilškalne";
    const std::vector<unsigned char> der = personalisation::MakeCertificate(request);
    ASSERT_FALSE(der.empty());
    const X509Ptr certificate = DecodeCertificate(der.data(), der.size());
    ASSERT_TRUE(certificate);
    // With a null output pointer i2d_X509 only returns the encoded length, so this checks that the
    // decoded certificate accounts for as many bytes as went in.
    EXPECT_EQ(i2d_X509(certificate.get(), nullptr), static_cast<int>(der.size()));
}

TEST(DecodeCertificate, RefusesBytesThatAreNoCertificate)
{
    personalisation::CertificateRequest request;
    const std::vector<unsigned char> der = personalisation::MakeCertificate(request);
    ASSERT_FALSE(der.empty());
    const std::vector<unsigned char> text = {'n', 'o', 't', ' ', 'D', 'E', 'R'};

    EXPECT_FALSE(DecodeCertificate(text.data(), text.size()));
    // One byte short, the outer length promises more than the buffer holds. The two calls below
    // separate a valid pointer with no length from a null pointer with a length.
    EXPECT_FALSE(DecodeCertificate(der.data(), der.size() - 1));
    EXPECT_FALSE(DecodeCertificate(der.data(), 0));
    EXPECT_FALSE(DecodeCertificate(nullptr, der.size()));
}

// Returns the characters exactly as stored, offset included, so a test can tell a completed time
// from one rewritten in another form.
std::string Text(const ASN1_TIME* time)
{
    return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(time)),
                       static_cast<std::size_t>(ASN1_STRING_length(time)));
}

std::wstring Shown(const ASN1_TIME* time)
{
    // A refused time becomes a text that matches no expected value, so the comparison fails
    // readably.
    return ValidityText(time).value_or(L"(refused)");
}

struct SecondsCase
{
    const char* written;
    TimeEncoding encoding;
    // With the seconds written in, as the completed copy stores it.
    const char* completed;
    // The validity field in the C locale in UTC.
    const wchar_t* shown;
};

// An offset is subtracted to reach UTC: 14:07 at -0130 is shown as 15:37, and 14:07 at +0200 as
// 12:07. The stored form keeps the offset, and the seconds go in before it.
const SecondsCase secondsCases[] = {
    {"1203051407Z", TimeEncoding::UtcTime, "120305140700Z",
     L"Monday,  March  05,  2012 02:07:00 PM"},
    {"201203051407Z", TimeEncoding::GeneralizedTime, "20120305140700Z",
     L"Monday,  March  05,  2012 02:07:00 PM"},
    {"1203051407-0130", TimeEncoding::UtcTime, "120305140700-0130",
     L"Monday,  March  05,  2012 03:37:00 PM"},
    {"201203051407+0200", TimeEncoding::GeneralizedTime, "20120305140700+0200",
     L"Monday,  March  05,  2012 12:07:00 PM"},
};

// Both ends of the validity get the same time, so both need completing and one expected value
// serves for each.
CertificateRequest WithoutSeconds(const SecondsCase& time)
{
    CertificateRequest request;
    request.commonName = "Dārta Smilškalne";
    request.notBefore = time.written;
    request.notBeforeEncoding = time.encoding;
    request.notAfter = time.written;
    request.notAfterEncoding = time.encoding;
    return request;
}

// What the holder sees of a card's certificate whose validity leaves out the seconds: the
// same times as OpenSSL 3.0 gave them, whichever OpenSSL reads it.
TEST(DecodeCertificate, ReadsValidityTimesWithoutSecondsAsTheFullMinute)
{
    // The expected texts hold English day and month names and a UTC clock time, so zone and locale
    // stay fixed for the whole loop.
    const ScopedTimeZone zone("UTC");
    const ScopedLocale locale("C");
    for (const SecondsCase& time : secondsCases) {
        SCOPED_TRACE(time.written);
        const std::vector<unsigned char> der =
            personalisation::MakeCertificate(WithoutSeconds(time));
        ASSERT_FALSE(der.empty());
        const X509Ptr certificate = DecodeCertificate(der.data(), der.size());
        ASSERT_TRUE(certificate);
        EXPECT_EQ(Shown(X509_get0_notBefore(certificate.get())), time.shown);
        EXPECT_EQ(Shown(X509_get0_notAfter(certificate.get())), time.shown);
    }
}

// The copy differs from the card's bytes only in the seconds and the lengths around them: the
// times keep their types, the names are read from it, and the signature is the card's, the
// last bytes of both.
TEST(WithValiditySeconds, WritesInTheSecondsAndKeepsTheRest)
{
    for (const SecondsCase& time : secondsCases) {
        SCOPED_TRACE(time.written);
        const std::vector<unsigned char> der =
            personalisation::MakeCertificate(WithoutSeconds(time));
        ASSERT_FALSE(der.empty());
        const std::vector<unsigned char> completed = WithValiditySeconds(der.data(), der.size());
        // Two digits for each of the two times; at this size no length header has to grow.
        ASSERT_EQ(completed.size(), der.size() + 4);
        const unsigned char* cursor = completed.data();
        // Parsed with OpenSSL directly, so the checks see the completed bytes and not what
        // DecodeCertificate makes of them. The call moves the cursor, hence the separate pointer.
        const X509Ptr certificate(d2i_X509(nullptr, &cursor, static_cast<long>(completed.size())));
        ASSERT_TRUE(certificate);
        for (const ASN1_TIME* stored :
             {X509_get0_notBefore(certificate.get()), X509_get0_notAfter(certificate.get())}) {
            EXPECT_EQ(Text(stored), time.completed);
            EXPECT_EQ(ASN1_STRING_type(stored), time.encoding == TimeEncoding::UtcTime
                                                    ? V_ASN1_UTCTIME
                                                    : V_ASN1_GENERALIZEDTIME);
        }
        char commonName[64] = {};
        X509_NAME_get_text_by_NID(X509_get_subject_name(certificate.get()), NID_commonName,
                                  commonName, sizeof commonName);
        EXPECT_STREQ(commonName, "Dārta Smilškalne");
        const ASN1_BIT_STRING* signature = nullptr;
        X509_get0_signature(&signature, nullptr, certificate.get());
        ASSERT_TRUE(signature);
        const auto signatureLength = static_cast<std::size_t>(ASN1_STRING_length(signature));
        // Comparing an empty range would succeed without checking anything.
        ASSERT_GT(signatureLength, 0u);
        // The signature is carried over, not made anew. It was made over the signed part without
        // the added seconds, so it cannot verify against the copy.
        EXPECT_TRUE(std::equal(der.end() - static_cast<std::ptrdiff_t>(signatureLength), der.end(),
                               ASN1_STRING_get0_data(signature)));
    }
}

TEST(WithValiditySeconds, LeavesWhatHasItsSecondsOrIsNoCertificate)
{
    CertificateRequest mixed;
    mixed.notBefore = "120305140709Z";
    mixed.notAfter = "1703051407Z";
    mixed.notAfterEncoding = TimeEncoding::UtcTime;
    const std::vector<unsigned char> der = personalisation::MakeCertificate(mixed);
    ASSERT_FALSE(der.empty());
    const std::vector<unsigned char> completed = WithValiditySeconds(der.data(), der.size());
    // Only notAfter gains two digits; the 09 seconds of notBefore must survive and not become 00.
    ASSERT_EQ(completed.size(), der.size() + 2);
    const unsigned char* cursor = completed.data();
    const X509Ptr certificate(d2i_X509(nullptr, &cursor, static_cast<long>(completed.size())));
    ASSERT_TRUE(certificate);
    EXPECT_EQ(Text(X509_get0_notBefore(certificate.get())), "120305140709Z");
    EXPECT_EQ(Text(X509_get0_notAfter(certificate.get())), "170305140700Z");

    const std::vector<unsigned char> withSeconds =
        personalisation::MakeCertificate(CertificateRequest{});
    ASSERT_FALSE(withSeconds.empty());
    // Empty means nothing to add here, and no certificate in the checks below, so the result alone
    // does not tell the two apart.
    EXPECT_TRUE(WithValiditySeconds(withSeconds.data(), withSeconds.size()).empty());
    // Cut short anywhere, the bytes are no certificate's.
    for (const std::size_t length :
         {std::size_t{0}, std::size_t{1}, std::size_t{40}, der.size() - 1}) {
        // These bytes do lack seconds when whole, so an empty result here comes from the cut.
        EXPECT_TRUE(WithValiditySeconds(der.data(), length).empty()) << length << " bytes";
    }
    EXPECT_TRUE(WithValiditySeconds(nullptr, der.size()).empty());
}

// Four more bytes can take a length over 65535, where its header needs one byte more: around
// there the copy's lengths must still be right, first the certificate's own and then, some
// 280 bytes further, that of its signed part.
TEST(WithValiditySeconds, GrowsTheLengthsThatCrossIntoALongerForm)
{
    const SecondsCase& time = secondsCases[0];
    // A content length of 65533 fits in two length bytes, but four more make 65537, which needs
    // three. Each start is followed by 80 consecutive sizes, to pass over the crossing.
    for (const std::size_t from : {65460, 65740}) {
        SCOPED_TRACE("certificates of " + std::to_string(from) + " bytes and more");
        std::set<std::size_t> growths;
        for (std::size_t size = from; size < from + 80; ++size) {
            CertificateRequest request = WithoutSeconds(time);
            request.minimumSize = size;
            const std::vector<unsigned char> der = personalisation::MakeCertificate(request);
            ASSERT_FALSE(der.empty());
            const std::vector<unsigned char> completed =
                WithValiditySeconds(der.data(), der.size());
            const unsigned char* cursor = completed.data();
            const X509Ptr certificate(
                d2i_X509(nullptr, &cursor, static_cast<long>(completed.size())));
            ASSERT_TRUE(certificate) << der.size() << " bytes";
            // The parser must stop exactly at the end; an outer length that was too small would
            // leave bytes over.
            EXPECT_EQ(cursor, completed.data() + completed.size()) << der.size() << " bytes";
            EXPECT_EQ(Text(X509_get0_notAfter(certificate.get())), time.completed);
            growths.insert(completed.size() - der.size());
        }
        // Four bytes of seconds, and where the length crossed, its header grown by one.
        EXPECT_EQ(growths, (std::set<std::size_t>{4, 5}));
    }
}

} // namespace
