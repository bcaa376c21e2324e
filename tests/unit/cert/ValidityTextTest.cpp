#include "CertificateTestSupport.h"

#include "cert/ValidityTime.h"

#include <ostream>
#include <string>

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

// Half past midnight, a minute before noon and a minute before midnight: a language without a
// morning and afternoon marker must still tell them apart.
struct ClockCase
{
    const char* name;
    const char* utcTime;
    const wchar_t* english;
    const wchar_t* latvian;
};

void PrintTo(const ClockCase& c, std::ostream* out)
{
    *out << c.name;
}

class ValidityClockTest : public ValidityTextTest, public ::testing::WithParamInterface<ClockCase>
{
};

TEST_P(ValidityClockTest, EnglishOnTheTwelveHourClock)
{
    EXPECT_EQ(TextOf(GetParam().utcTime), GetParam().english);
}

TEST_P(ValidityClockTest, LatvianOnTheTwentyFourHourClockInItsOwnOrder)
{
    ScopedLocale latvian("lv_LV.UTF-8");
    if (!latvian.IsSet()) {
        KELVANE_SKIP_UNLESS_CI("the lv_LV.UTF-8 locale is not installed");
    }
    EXPECT_EQ(TextOf(GetParam().utcTime), GetParam().latvian);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, ValidityClockTest,
    ::testing::Values(
        ClockCase{"HalfPastMidnight", "290114003000Z", L"Sunday,  January  14,  2029 12:30:00 AM",
                  L"svētdiena, 2029. gada 14. janvāris, 00:30:00"},
        ClockCase{"BeforeNoon", "290114115900Z", L"Sunday,  January  14,  2029 11:59:00 AM",
                  L"svētdiena, 2029. gada 14. janvāris, 11:59:00"},
        ClockCase{"BeforeMidnight", "290114235900Z", L"Sunday,  January  14,  2029 11:59:00 PM",
                  L"svētdiena, 2029. gada 14. janvāris, 23:59:00"},
        ClockCase{"EarlyInTheMonth", "290104235959Z", L"Thursday,  January  04,  2029 11:59:59 PM",
                  L"ceturtdiena, 2029. gada 4. janvāris, 23:59:59"}),
    [](const ::testing::TestParamInfo<ClockCase>& info) { return std::string(info.param.name); });

TEST_F(ValidityTextTest, IsAbsentForARejectedTime)
{
    EXPECT_EQ(ValidityText(MakeAsn1Time("18991231235959Z", TimeEncoding::GeneralizedTime).get()),
              std::nullopt);
    EXPECT_EQ(TextOf("120230140709Z"), std::nullopt);
    EXPECT_EQ(ValidityText(nullptr), std::nullopt);
}

} // namespace
