/*
 * Table-driven checks of two functions on std::tm values: ConvertAsn1Time, which turns an ASN.1
 * time into UTC calendar fields, and AdjustCalendarTime, which moves such fields by days and
 * seconds. Rows hold their expected result as text, or nullptr for a refusal. Each loop runs a row
 * on its own std::tm and compares the return value and the fields, which after a refusal must read
 * as they did before the call. Fields builds the inputs and Show renders the outcome, so a
 * mismatch prints as a date.
 */
#include "cert/ValidityTime.h"
#include "sim-middleware/personalisation/CertificateFactory.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

using personalisation::MakeAsn1Time;
using personalisation::TimeEncoding;

namespace {

constexpr TimeEncoding Utc = TimeEncoding::UtcTime;
constexpr TimeEncoding Generalized = TimeEncoding::GeneralizedTime;

// Undoes the std::tm offsets, so year 112 and month 2 print as "2012-03". The weekday, day of the
// year and summer time flag are not printed, so a comparison through Show cannot notice a change
// in them.
std::string Show(const std::tm& fields)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", fields.tm_year + 1900,
                  fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec);
    return text;
}

// Takes a year and month as people write them: 2012, 3 is stored as tm_year 112, tm_mon 2. Nothing
// is checked or normalised, because the adjustment table needs month 13, day 0 or hour 24 to reach
// the function as given.
std::tm Fields(int year, int month, int day, int hour, int minute, int second)
{
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    return fields;
}

// Fields that no conversion produces, to see whether a rejected call left them alone.
std::tm Untouched()
{
    std::tm fields = Fields(1977, 7, 7, 7, 7, 7);
    // Nonzero on purpose: the test for cleared fields could not tell clearing from leaving alone
    // if these started at 0.
    fields.tm_wday = 5;
    fields.tm_yday = 77;
    fields.tm_isdst = 1;
    return fields;
}

struct ConversionCase
{
    const char* text;
    TimeEncoding encoding;
    // Compared as a string with what Show returns, so it must keep that exact layout.
    const char* utc; // nullptr: rejected
};

// The differential is subtracted to reach UTC: 14:07:09 at +0200 is 12:07:09, and at -0130 it is
// 15:37:09. Fractions are dropped. Two-digit years 50 to 99 fall in the 1900s and 00 to 49 in the
// 2000s. The rows for 1 March 2000 and 2100 step back to 29 and 28 February, as a century year is
// a leap year only when divisible by 400.
const ConversionCase conversionCases[] = {
    // The UTCTime century window.
    {"491231235959Z", Utc, "2049-12-31 23:59:59"},
    {"500101000000Z", Utc, "1950-01-01 00:00:00"},
    {"000101000000Z", Utc, "2000-01-01 00:00:00"},
    {"991231235959Z", Utc, "1999-12-31 23:59:59"},
    // Seconds and fractions.
    {"120305140709Z", Utc, "2012-03-05 14:07:09"},
    {"1203051407Z", Utc, "2012-03-05 14:07:00"},
    {"20120305140709Z", Generalized, "2012-03-05 14:07:09"},
    {"20120305140709.123Z", Generalized, "2012-03-05 14:07:09"},
    {"201203051407Z", Generalized, "2012-03-05 14:07:00"},
    // Twelve digits and a Z: a UTCTime with its seconds, a GeneralizedTime without.
    {"201203051407Z", Utc, "2020-12-03 05:14:07"},
    // Without seconds, the rest is judged as it is with them.
    {"1202301407Z", Utc, nullptr},
    {"1203051407+02", Utc, nullptr},
    {"1203051407", Utc, nullptr},
    {"1203051407Z0", Utc, nullptr},
    {"1203051407Z", Generalized, nullptr},
    {"201203051407.5Z", Generalized, nullptr},
    {"2012030514Z", Generalized, nullptr},
    // The first year that can be shown, and the one before.
    {"19000101000000Z", Generalized, "1900-01-01 00:00:00"},
    {"18991231235959Z", Generalized, nullptr},
    {"99991231235959Z", Generalized, "9999-12-31 23:59:59"},
    // Differentials: the fields are local time there, east of UTC is ahead.
    {"20120305140709+0200", Generalized, "2012-03-05 12:07:09"},
    {"20120305140709-0130", Generalized, "2012-03-05 15:37:09"},
    {"120305140709+0200", Utc, "2012-03-05 12:07:09"},
    {"1203051407-0130", Utc, "2012-03-05 15:37:00"},
    {"20120305140709.5+0200", Generalized, "2012-03-05 12:07:09"},
    {"201203051407+0000", Generalized, "2012-03-05 14:07:00"},
    // Differentials that move the date: midnight, month ends, year ends, leap days.
    {"20120305231500-0100", Generalized, "2012-03-06 00:15:00"},
    {"20120306001500+0100", Generalized, "2012-03-05 23:15:00"},
    {"20120430223000-0200", Generalized, "2012-05-01 00:30:00"},
    {"20120501003000+0100", Generalized, "2012-04-30 23:30:00"},
    {"20121231233000-0100", Generalized, "2013-01-01 00:30:00"},
    {"130101003000+0100", Utc, "2012-12-31 23:30:00"},
    {"20120228233000-0100", Generalized, "2012-02-29 00:30:00"},
    {"20120229233000-0100", Generalized, "2012-03-01 00:30:00"},
    {"20120301003000+0100", Generalized, "2012-02-29 23:30:00"},
    {"20110301003000+0100", Generalized, "2011-02-28 23:30:00"},
    {"20000301003000+0100", Generalized, "2000-02-29 23:30:00"},
    {"21000301003000+0100", Generalized, "2100-02-28 23:30:00"},
    // A differential that carries the moment out of the years that can be shown.
    {"19000101003000+0100", Generalized, nullptr},
    {"99991231233000-0100", Generalized, nullptr},
    // Malformed times that OpenSSL refuses.
    {"", Utc, nullptr},
    {"120305140709", Utc, nullptr},
    {"120230140709Z", Utc, nullptr},
    {"120305140709+02", Utc, nullptr},
    {"120305140709.5Z", Utc, nullptr},
    {"20120305140709Z", Utc, nullptr},
    {"120305140709Z", Generalized, nullptr},
    {"2012030514070Z", Generalized, nullptr},
};

TEST(ConvertAsn1Time, GivesTheUtcMomentOrRejects)
{
    for (const ConversionCase& c : conversionCases) {
        SCOPED_TRACE(c.text);
        const personalisation::Asn1TimePtr time = MakeAsn1Time(c.text, c.encoding);
        // Even malformed text must yield an object, so that a refusal below comes from
        // ConvertAsn1Time and not from a null time. A failure here ends the test, leaving later
        // rows unrun.
        ASSERT_TRUE(time);
        std::tm fields = Untouched();
        const bool converted = ConvertAsn1Time(time.get(), &fields);
        if (c.utc == nullptr) {
            EXPECT_FALSE(converted);
            EXPECT_EQ(Show(fields), Show(Untouched()));
        } else {
            EXPECT_TRUE(converted);
            EXPECT_EQ(Show(fields), c.utc);
        }
    }
}

// The expected zeros mean cleared, not computed: 5 March 2012 was a Monday, which would be tm_wday
// 1 and tm_yday 64.
TEST(ConvertAsn1Time, ClearsTheFieldsItDoesNotProduce)
{
    const personalisation::Asn1TimePtr time = MakeAsn1Time("120305140709Z", Utc);
    std::tm fields = Untouched();
    ASSERT_TRUE(ConvertAsn1Time(time.get(), &fields));
    EXPECT_EQ(fields.tm_wday, 0);
    EXPECT_EQ(fields.tm_yday, 0);
    EXPECT_EQ(fields.tm_isdst, 0);
}

// Each call has one null and one good argument, so neither refusal can be put down to the other.
TEST(ConvertAsn1Time, RejectsMissingArguments)
{
    const personalisation::Asn1TimePtr time = MakeAsn1Time("120305140709Z", Utc);
    std::tm fields{};
    EXPECT_FALSE(ConvertAsn1Time(nullptr, &fields));
    EXPECT_FALSE(ConvertAsn1Time(time.get(), nullptr));
}

// Both offsets apply to the same call and may have opposite signs: -3 days with 86400 seconds
// moves 5 March to 3 March.
struct AdjustmentCase
{
    std::tm from;
    long offsetDays;
    long offsetSeconds;
    const char* result; // nullptr: refused
};

// In the row with -(2 * 86400 + 60000), two days lead back to 3 March 14:07:09, and the remaining
// 60000 seconds, 16:40:00, cross midnight to 2 March 21:27:09. The LONG_MAX and LONG_MIN rows
// demand a refusal for offsets at the ends of long's range, where adding or negating carelessly
// would overflow.
const AdjustmentCase adjustmentCases[] = {
    {Fields(2012, 3, 5, 14, 7, 9), 0, 0, "2012-03-05 14:07:09"},
    {Fields(2012, 3, 5, 14, 7, 9), 0, -7200, "2012-03-05 12:07:09"},
    {Fields(2012, 3, 5, 23, 59, 59), 0, 1, "2012-03-06 00:00:00"},
    {Fields(2012, 3, 6, 0, 0, 0), 0, -1, "2012-03-05 23:59:59"},
    {Fields(2012, 2, 28, 12, 0, 0), 1, 0, "2012-02-29 12:00:00"},
    {Fields(2012, 2, 29, 12, 0, 0), 1, 0, "2012-03-01 12:00:00"},
    {Fields(2012, 3, 1, 12, 0, 0), -1, 0, "2012-02-29 12:00:00"},
    {Fields(2013, 3, 1, 12, 0, 0), -1, 0, "2013-02-28 12:00:00"},
    {Fields(2012, 1, 1, 0, 0, 0), 366, 0, "2013-01-01 00:00:00"},
    // Whole days inside the seconds count as days, the remainder as seconds.
    {Fields(2012, 3, 5, 14, 7, 9), 0, 2 * 86400 + 5, "2012-03-07 14:07:14"},
    {Fields(2012, 3, 5, 14, 7, 9), 0, -(2 * 86400 + 60000), "2012-03-02 21:27:09"},
    {Fields(2012, 3, 5, 14, 7, 9), -3, 86400, "2012-03-03 14:07:09"},
    // The limits: 1 January 1900 to 31 December 9999.
    {Fields(1900, 1, 1, 0, 0, 0), 2958463, 86399, "9999-12-31 23:59:59"},
    {Fields(1900, 1, 1, 0, 0, 0), 2958464, 0, nullptr},
    {Fields(9999, 12, 31, 23, 59, 59), 0, 1, nullptr},
    {Fields(1900, 1, 1, 0, 0, 0), 0, -1, nullptr},
    {Fields(2012, 3, 5, 14, 7, 9), -1000000, 0, nullptr},
    {Fields(2012, 3, 5, 14, 7, 9), LONG_MAX, 0, nullptr},
    {Fields(2012, 3, 5, 14, 7, 9), LONG_MIN, 0, nullptr},
    {Fields(2012, 3, 5, 14, 7, 9), 0, LONG_MAX, nullptr},
    {Fields(2012, 3, 5, 14, 7, 9), 0, LONG_MIN, nullptr},
    // Only the result has to lie in those years.
    {Fields(1899, 12, 31, 23, 59, 59), 0, 1, "1900-01-01 00:00:00"},
    {Fields(10000, 1, 1, 0, 0, 0), 0, -1, "9999-12-31 23:59:59"},
    // Fields that are no calendar time.
    {Fields(2012, 13, 5, 14, 7, 9), 0, 0, nullptr},
    {Fields(2012, 3, 0, 14, 7, 9), 0, 0, nullptr},
    {Fields(2012, 3, 5, 24, 0, 0), 0, 0, nullptr},
    {Fields(2012, 3, 5, 14, 7, -1), 0, 0, nullptr},
    {Fields(2012, 3, 5, 14, 7, 9), 0, 0, "2012-03-05 14:07:09"},
};

TEST(AdjustCalendarTime, MovesTheDateOrRefusesAndLeavesTheFields)
{
    for (const AdjustmentCase& c : adjustmentCases) {
        SCOPED_TRACE(Show(c.from) + " by " + std::to_string(c.offsetDays) + " days " +
                     std::to_string(c.offsetSeconds) + " s");
        // A copy, since the call changes its argument in place and c.from is still needed to check
        // a refused row.
        std::tm fields = c.from;
        const bool adjusted = AdjustCalendarTime(&fields, c.offsetDays, c.offsetSeconds);
        EXPECT_EQ(adjusted, c.result != nullptr);
        EXPECT_EQ(Show(fields), c.result != nullptr ? std::string(c.result) : Show(c.from));
    }
}

} // namespace
