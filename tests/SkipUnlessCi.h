#pragma once

// A test that cannot run on this machine skips, and whoever runs the tests sees the skip.
// Where nobody reads skips a skipped test would count as passed, so there it fails with the
// same reason. One rule, shared with the shell tests (skip_or_fail in tests/e2e/lib.sh): a
// skip is a failure under the project's test command, which sets KELVANE_SKIP_IS_FAILURE=1
// whatever else its environment says, and under a CI service that runs ctest by itself and
// sets CI to anything but nothing, "0" or "false".

#include <cstdlib>
#include <string_view>

#include <gtest/gtest.h>

inline bool SkipsAreFailures()
{
    const char* demanded = std::getenv("KELVANE_SKIP_IS_FAILURE");
    if (demanded && std::string_view(demanded) == "1")
        return true;
    const char* ci = std::getenv("CI");
    if (!ci)
        return false;
    const std::string_view value(ci);
    return !value.empty() && value != "false" && value != "0";
}

// Use in a test body (or SetUp) like GTEST_SKIP: KELVANE_SKIP_UNLESS_CI("the locale is missing");
#define KELVANE_SKIP_UNLESS_CI(reason)                                                             \
    do {                                                                                           \
        if (SkipsAreFailures())                                                                    \
            GTEST_FAIL() << "cannot run here, and a skip would count as a pass: " << (reason);     \
        else                                                                                       \
            GTEST_SKIP() << (reason);                                                              \
    } while (false)
