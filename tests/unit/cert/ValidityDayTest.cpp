// The day a certificate ends, as the page and the activity log name it: the day on the holder's
// clock, which east or west of UTC is not always the day its UTC time names.

#include "CertificateTestSupport.h"

#include "cert/ValidityStatus.h"
#include "tests/TimeZoneRules.h"

#include <ctime>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace {

// Ten hours west, without summer time: the local day is the day before.
constexpr char kHonolulu[] = "HST10";

struct DayCase
{
    const char* name;
    const char* zone;
    // The certificate's end, in UTC.
    int year, month, day, hour, minute, second;
    const char* localDay;
};

void PrintTo(const DayCase& c, std::ostream* out)
{
    *out << c.name;
}

const DayCase kDayCases[] = {
    {"UtcBeforeMidnight", kUtc, 2027, 6, 15, 23, 59, 59, "15 June 2027"},
    {"RigaLastSummerSecondOfTheDay", kRiga, 2027, 6, 15, 20, 59, 59, "15 June 2027"},
    {"RigaSummerNextDay", kRiga, 2027, 6, 15, 21, 0, 0, "16 June 2027"},
    {"RigaWinterLastSecondOfTheDay", kRiga, 2027, 1, 14, 21, 59, 59, "14 January 2027"},
    {"RigaWinterNextDay", kRiga, 2027, 1, 14, 22, 0, 0, "15 January 2027"},
    {"RigaNewYear", kRiga, 2027, 12, 31, 22, 30, 0, "1 January 2028"},
    {"KiritimatiNextDayAtNoonUtc", kKiritimati, 2027, 9, 13, 12, 0, 0, "14 September 2027"},
    {"KiritimatiSameDayBeforeTenUtc", kKiritimati, 2027, 9, 13, 9, 59, 59, "13 September 2027"},
    {"KiritimatiLeapDay", kKiritimati, 2028, 2, 28, 10, 0, 0, "29 February 2028"},
    {"HonoluluDayBefore", kHonolulu, 2027, 1, 15, 5, 0, 0, "14 January 2027"},
};

class ValidityDayTest : public testing::TestWithParam<DayCase>
{
protected:
    static std::tm End()
    {
        const DayCase& c = GetParam();
        std::tm fields{};
        fields.tm_year = c.year - 1900;
        fields.tm_mon = c.month - 1;
        fields.tm_mday = c.day;
        fields.tm_hour = c.hour;
        fields.tm_min = c.minute;
        fields.tm_sec = c.second;
        return fields;
    }

    // The certificate judged at a moment this many seconds after its end (before it, when
    // negative).
    static ValidityStatus JudgedAfterTheEnd(long seconds)
    {
        std::tm start = End();
        start.tm_year -= 5;
        std::tm end = End();
        const std::optional<ValidityStatus> status =
            JudgeValidity(start, end, timegm(&end) + seconds);
        EXPECT_TRUE(status.has_value());
        return status.value_or(ValidityStatus{});
    }

    ScopedTimeZone m_zone{GetParam().zone};
};

TEST_P(ValidityDayTest, ThePageNamesTheLocalDay)
{
    EXPECT_EQ(Utf8(DayText(End())), GetParam().localDay);
}

TEST_P(ValidityDayTest, TheLogNamesTheLocalDayOfAnExpiredCertificate)
{
    const std::optional<wxString> line =
        ValidityLogLine(CertificateKind::Signature, JudgedAfterTheEnd(60));
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(Utf8(*line), std::string("Signature certificate expired on ") + GetParam().localDay);
}

TEST_P(ValidityDayTest, TheLogNamesTheLocalDayOfACertificateEndingSoon)
{
    const std::optional<wxString> line =
        ValidityLogLine(CertificateKind::Ciphering, JudgedAfterTheEnd(-10L * 24 * 60 * 60 - 60));
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(Utf8(*line),
              std::string("Ciphering certificate expires in 10 days, on ") + GetParam().localDay);
}

INSTANTIATE_TEST_SUITE_P(Zones, ValidityDayTest, ::testing::ValuesIn(kDayCases),
                         [](const ::testing::TestParamInfo<DayCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
