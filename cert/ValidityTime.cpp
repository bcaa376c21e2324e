#include "cert/ValidityTime.h"

#include "cert/MissingSeconds.h"

#include <cstdlib>
#include <cwchar>
#include <string>

#include <iterator>
#include <langinfo.h>

namespace {

constexpr long long SecondsPerDay = 86400;
constexpr int FirstYear = 1900;
constexpr int LastYear = 9999;
// Fields are taken up to this year; further out the day arithmetic could overflow.
constexpr int LastInputYear = 100'000;
// More days than lie between the year 0 and LastInputYear: a larger shift ends outside 1900 to
// 9999 from any accepted fields, so it is refused before it is added up.
constexpr long long LargestDayShift = 40'000'000;

// Reads an ASN.1 time's characters front to back. Every read checks the length: the string
// is not NUL-terminated, and a read past its end fails instead of touching other memory.
class TimeText
{
public:
    explicit TimeText(const ASN1_STRING* time)
        : m_data(ASN1_STRING_get0_data(time)), m_length(ASN1_STRING_length(time))
    {}

    bool ReadNumber(int digitCount, int* value)
    {
        int number = 0;
        for (int i = 0; i < digitCount; ++i) {
            if (!NextIsDigit()) {
                return false;
            }
            number = number * 10 + (m_data[m_position++] - '0');
        }
        *value = number;
        return true;
    }

    bool NextIsDigit() const
    {
        return m_position < m_length && m_data[m_position] >= '0' && m_data[m_position] <= '9';
    }

    bool NextIs(char character) const
    {
        return m_position < m_length && m_data[m_position] == character;
    }

    // The next character, or '\0' at the end of the text.
    char Take() { return m_position < m_length ? static_cast<char>(m_data[m_position++]) : '\0'; }

    void SkipDigits()
    {
        while (NextIsDigit()) {
            ++m_position;
        }
    }

private:
    const unsigned char* m_data;
    int m_length;
    int m_position = 0;
};

bool ReadYear(TimeText& text, int type, int* yearsSince1900)
{
    int year = 0;
    if (type == V_ASN1_GENERALIZEDTIME) {
        if (!text.ReadNumber(4, &year) || year < FirstYear) {
            return false;
        }
        *yearsSince1900 = year - FirstYear;
        return true;
    }
    if (type == V_ASN1_UTCTIME) {
        if (!text.ReadNumber(2, &year)) {
            return false;
        }
        // RFC 5280's window: two-digit years 50 to 99 are the 1900s, 00 to 49 the 2000s.
        *yearsSince1900 = year < 50 ? year + 100 : year;
        return true;
    }
    return false;
}

// Julian day number of a Gregorian date (Fliegel and Van Flandern); all divisions truncate.
long long JulianDay(long long year, long long month, long long day)
{
    return 1461 * (year + 4800 + (month - 14) / 12) / 4 +
           367 * (month - 2 - 12 * ((month - 14) / 12)) / 12 -
           3 * ((year + 4900 + (month - 14) / 12) / 100) / 4 + day - 32075;
}

struct Date
{
    long long year, month, day;
};

Date DateOfJulianDay(long long julianDay)
{
    long long l = julianDay + 68569;
    const long long n = 4 * l / 146097;
    l = l - (146097 * n + 3) / 4;
    const long long i = 4000 * (l + 1) / 1461001;
    l = l - 1461 * i / 4 + 31;
    const long long j = 80 * l / 2447;
    const long long day = l - 2447 * j / 80;
    l = j / 11;
    const long long month = j + 2 - 12 * l;
    const long long year = 100 * (n - 49) + i + l;
    return {year, month, day};
}

// Each field in its range. Only the result has to lie within 1900 to 9999.
bool IsCalendarTime(const std::tm& fields)
{
    return fields.tm_year >= -FirstYear && fields.tm_year <= LastInputYear - FirstYear &&
           fields.tm_mon >= 0 && fields.tm_mon <= 11 && fields.tm_mday >= 1 &&
           fields.tm_mday <= 31 && fields.tm_hour >= 0 && fields.tm_hour <= 23 &&
           fields.tm_min >= 0 && fields.tm_min <= 59 && fields.tm_sec >= 0 && fields.tm_sec <= 60;
}

} // namespace

bool ConvertAsn1Time(const ASN1_TIME* given, std::tm* fields)
{
    if (given == nullptr || fields == nullptr) {
        return false;
    }
    // Seconds left out are written in as "00" first, so that every OpenSSL takes the time
    // (see cert/MissingSeconds.h) and the seconds are there to read below.
    const TimeWithSeconds completed(given);
    const ASN1_TIME* time = completed.Get();
    // OpenSSL's check vouches for the layout (digits where digits belong, valid month, day
    // and hour ranges, a zone at the end); the reads below still stay inside the string.
    if (ASN1_TIME_check(time) != 1) {
        return false;
    }
    const int type = ASN1_STRING_type(time);
    TimeText text(time);
    std::tm result{};
    int month = 0;
    if (!ReadYear(text, type, &result.tm_year) || !text.ReadNumber(2, &month) ||
        !text.ReadNumber(2, &result.tm_mday) || !text.ReadNumber(2, &result.tm_hour) ||
        !text.ReadNumber(2, &result.tm_min) || !text.ReadNumber(2, &result.tm_sec)) {
        return false;
    }
    result.tm_mon = month - 1;
    // A fraction of a second is not shown, so it is dropped.
    if (type == V_ASN1_GENERALIZEDTIME && text.NextIs('.')) {
        text.Take();
        text.SkipDigits();
    }

    const char zone = text.Take();
    if (zone == '+' || zone == '-') {
        int hours = 0;
        int minutes = 0;
        if (!text.ReadNumber(2, &hours) || !text.ReadNumber(2, &minutes)) {
            return false;
        }
        // The fields are local time at this differential: east of UTC (+) is ahead of it.
        const long differential = hours * 3600L + minutes * 60L;
        // A moment that moves out of the years that can be shown is rejected, not shown
        // in its unadjusted local time as if that were UTC.
        if (!AdjustCalendarTime(&result, 0, zone == '-' ? differential : -differential)) {
            return false;
        }
    } else if (zone != 'Z') {
        return false;
    }
    *fields = result;
    return true;
}

bool AdjustCalendarTime(std::tm* fields, long offsetDays, long offsetSeconds)
{
    if (fields == nullptr || !IsCalendarTime(*fields)) {
        return false;
    }
    long long dayShift = offsetSeconds / SecondsPerDay;
    const long long secondsShift = offsetSeconds - dayShift * SecondsPerDay;
    if (offsetDays > LargestDayShift || offsetDays < -LargestDayShift) {
        return false;
    }
    dayShift += offsetDays;

    long long secondOfDay =
        fields->tm_hour * 3600LL + fields->tm_min * 60LL + fields->tm_sec + secondsShift;
    if (secondOfDay >= SecondsPerDay) {
        ++dayShift;
        secondOfDay -= SecondsPerDay;
    } else if (secondOfDay < 0) {
        --dayShift;
        secondOfDay += SecondsPerDay;
    }

    const long long julianDay =
        JulianDay(fields->tm_year + 1900LL, fields->tm_mon + 1LL, fields->tm_mday) + dayShift;
    if (julianDay < 0) {
        return false;
    }
    const Date date = DateOfJulianDay(julianDay);
    if (date.year < FirstYear || date.year > LastYear) {
        return false;
    }
    fields->tm_year = static_cast<int>(date.year - FirstYear);
    fields->tm_mon = static_cast<int>(date.month - 1);
    fields->tm_mday = static_cast<int>(date.day);
    fields->tm_hour = static_cast<int>(secondOfDay / 3600);
    fields->tm_min = static_cast<int>(secondOfDay / 60 % 60);
    fields->tm_sec = static_cast<int>(secondOfDay % 60);
    return true;
}

namespace {

// The pattern of the validity texts in the C library's time locale. A language with a morning
// and afternoon marker (English) keeps the 12-hour pattern the texts have always had. One
// without (Latvian) would show 11:59:59 for both 11:59:59 and 23:59:59, so it takes its own
// order of date and time, on the 24-hour clock, with the day of the month unpadded.
std::wstring ValidityPattern()
{
    const char* morning = nl_langinfo(AM_STR);
    if (morning != nullptr && *morning != '\0') {
        return L"%A,  %B  %d,  %Y %I:%M:%S %p";
    }
    std::string dateAndTime = nl_langinfo(D_T_FMT);
    for (std::size_t at = dateAndTime.find("%e"); at != std::string::npos;
         at = dateAndTime.find("%e", at)) {
        dateAndTime.replace(at, 2, "%-d");
    }
    std::wstring pattern(dateAndTime.size() + 1, L'\0');
    const std::size_t length = std::mbstowcs(pattern.data(), dateAndTime.c_str(), pattern.size());
    if (dateAndTime.empty() || length == static_cast<std::size_t>(-1)) {
        return L"%A,  %B  %d,  %Y %H:%M:%S";
    }
    pattern.resize(length);
    return pattern;
}

} // namespace

std::wstring FormatValidityTime(const std::tm& fields)
{
    // Only the six calendar fields count; timegm reads UTC, so no daylight saving applies.
    std::tm utc{};
    utc.tm_year = fields.tm_year;
    utc.tm_mon = fields.tm_mon;
    utc.tm_mday = fields.tm_mday;
    utc.tm_hour = fields.tm_hour;
    utc.tm_min = fields.tm_min;
    utc.tm_sec = fields.tm_sec;
    const std::time_t instant = timegm(&utc);

    std::tm local{};
    if (localtime_r(&instant, &local) == nullptr) {
        return {};
    }
    wchar_t text[256];
    const std::size_t length =
        std::wcsftime(text, std::size(text), ValidityPattern().c_str(), &local);
    return std::wstring(text, length);
}

std::optional<std::wstring> ValidityText(const ASN1_TIME* time)
{
    std::tm fields{};
    if (!ConvertAsn1Time(time, &fields)) {
        return std::nullopt;
    }
    std::wstring text = FormatValidityTime(fields);
    if (text.empty()) {
        return std::nullopt;
    }
    return text;
}
