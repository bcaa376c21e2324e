#include "CertificateTestSupport.h"

#include "cert/ValidityTime.h"

#include <gtest/gtest.h>

#include "tests/SkipUnlessCi.h"

using personalisation::MakeAsn1Time;
using personalisation::TimeEncoding;

namespace {

// Display texts depend on the process's time zone and locale; each test sets both.
class ValidityTextTest : public testing::Test
{
protected:
    std::optional<std::wstring> TextOf(const char* utcTime)
    {
        const personalisation::Asn1TimePtr time = MakeAsn1Time(utcTime, TimeEncoding::UtcTime);
        return ValidityText(time.get());
    }

    ScopedTimeZone m_zone{"UTC"};
    ScopedLocale m_locale{"C"};
};

TEST_F(ValidityTextTest, ShowsTheMomentInTheCLocale)
{
    EXPECT_EQ(TextOf("120305140709Z"), L"Monday,  March  05,  2012 02:07:09 PM");
    EXPECT_EQ(TextOf("500101000000Z"), L"Sunday,  January  01,  1950 12:00:00 AM");
    EXPECT_EQ(TextOf("491231235959Z"), L"Friday,  December  31,  2049 11:59:59 PM");
}

TEST_F(ValidityTextTest, FormatsCalendarFieldsGivenDirectly)
{
    std::tm fields{};
    fields.tm_year = 112;
    fields.tm_mon = 2;
    fields.tm_mday = 5;
    fields.tm_hour = 14;
    fields.tm_min = 7;
    fields.tm_sec = 9;
    // Leftovers in the other fields must not shift the moment.
    fields.tm_isdst = 1;
    fields.tm_wday = 3;
    EXPECT_EQ(FormatValidityTime(fields), L"Monday,  March  05,  2012 02:07:09 PM");
}

TEST_F(ValidityTextTest, ShowsLocalTimeOfTheProcessTimeZone)
{
    // Riga's rules written out, so the test needs no time-zone database.
    ScopedTimeZone riga("EET-2EEST,M3.5.0/3,M10.5.0/4");
    EXPECT_EQ(TextOf("120305140709Z"), L"Monday,  March  05,  2012 04:07:09 PM");
    // Summer time, and a UTC evening that is already the next day there.
    EXPECT_EQ(TextOf("120701223000Z"), L"Monday,  July  02,  2012 01:30:00 AM");
}

TEST_F(ValidityTextTest, UsesTheNamesOfTheLatvianLocale)
{
    ScopedLocale latvian("lv_LV.UTF-8");
    if (!latvian.IsSet()) {
        KELVANE_SKIP_UNLESS_CI("the lv_LV.UTF-8 locale is not installed");
    }
    // The Latvian locale has no AM/PM designator, so the text ends in the space before it.
    EXPECT_EQ(TextOf("120305140709Z"), L"pirmdiena,  marts  05,  2012 02:07:09 ");
    EXPECT_EQ(TextOf("120820080000Z"), L"pirmdiena,  augusts  20,  2012 08:00:00 ");
}

TEST_F(ValidityTextTest, IsAbsentForARejectedTime)
{
    EXPECT_EQ(ValidityText(MakeAsn1Time("18991231235959Z", TimeEncoding::GeneralizedTime).get()),
              std::nullopt);
    EXPECT_EQ(TextOf("120230140709Z"), std::nullopt);
    EXPECT_EQ(ValidityText(nullptr), std::nullopt);
}

} // namespace
