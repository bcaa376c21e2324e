// Linked into the programs that the end-to-end tests run (the demonstration program and the
// one on the PC/SC bench), never into the installed one. With KELVANE_TEST_VALIDITY_DAY set
// to a day (YYYY-MM-DD), the certificate pages count a certificate's days from noon UTC of
// that day instead of from now, as the in-process tests fix it with FixValidityNow: the
// demonstration card's certificates end in January 2029 and the bench card's in February
// 2030, so from 90 days before either end the pages' lines, their colours and the log would
// change under tests that run on the real day.

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "cert/ValidityClock.h"

namespace {

bool FixValidityDayFromEnvironment()
{
    const char* day = std::getenv("KELVANE_TEST_VALIDITY_DAY");
    if (!day)
        return false;
    std::tm fields{};
    const char* end = strptime(day, "%Y-%m-%d", &fields);
    if (!end || *end != '\0') {
        // A test that names no day it can use must not run on today's instead.
        std::fprintf(stderr, "KELVANE_TEST_VALIDITY_DAY is no day of the form YYYY-MM-DD: %s\n",
                     day);
        std::_Exit(2);
    }
    fields.tm_hour = 12;
    FixValidityNow(timegm(&fields));
    return true;
}

// Before main: the window reads no certificate before then.
[[maybe_unused]] const bool kDayFixed = FixValidityDayFromEnvironment();

} // namespace
