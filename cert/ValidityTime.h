// Validity times of certificates: ASN.1 time to UTC calendar fields, calendar arithmetic, and
// the text a certificate page shows.
#pragma once

#include <openssl/asn1.h>

#include <ctime>
#include <optional>
#include <string>

// Fills the seconds, minutes, hours, day, month and year of fields with the UTC moment of a
// UTCTime or GeneralizedTime; every other field is cleared. A time-zone differential is taken
// off, a fraction of a second dropped, missing seconds read as 0. UTCTime years 50 to 99 are
// 1950 to 1999, 00 to 49 are 2000 to 2049. False, with fields untouched, for a time that
// OpenSSL rejects, one before the year 1900, or one whose UTC moment falls outside 1900 to 9999.
bool ConvertAsn1Time(const ASN1_TIME* time, std::tm* fields);

// Moves the calendar fields by offsetDays days plus offsetSeconds seconds (either may be
// negative). False, with fields untouched, when the result falls outside the years 1900 to
// 9999 or a field is out of its range (month 0 to 11, day 1 to 31, hour 0 to 23, ...).
bool AdjustCalendarTime(std::tm* fields, long offsetDays, long offsetSeconds);

// The UTC calendar fields as the local time of this process's time zone, with the weekday and
// month names of the current C locale, e.g. "Monday,  March  05,  2012 02:07:09 PM" in the C
// locale in UTC. A locale without a morning and afternoon marker gets its own date and time
// order on the 24-hour clock instead: "pirmdiena, 2012. gada 5. marts, 14:07:09" in Latvian.
// Empty if the C library cannot convert or format the moment.
std::wstring FormatValidityTime(const std::tm& fields);

// What a validity field shows for this time; nullopt when the time is rejected, in which case
// the field stays empty.
std::optional<std::wstring> ValidityText(const ASN1_TIME* time);
