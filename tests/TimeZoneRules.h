#pragma once

// Time zones for the tests of local days, written as their rules (TZ's POSIX form), so that no
// time-zone database is needed.

// Universal time.
constexpr char kUtc[] = "UTC0";
// Riga: two hours east of UTC, three from the last Sunday of March to the last Sunday of
// October.
constexpr char kRiga[] = "EET-2EEST,M3.5.0/3,M10.5.0/4";
// Kiritimati: fourteen hours east all year, the first day anywhere; noon UTC there is two in
// the morning of the next day.
constexpr char kKiritimati[] = "<+14>-14";
