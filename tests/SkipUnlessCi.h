#pragma once

// A test that cannot run on this machine skips, and whoever runs the tests sees the skip.
// Under CI nobody reads skips and a skipped test would count as passed, so there it fails
// with the same reason.

#include <cstdlib>
#include <string_view>

#include <gtest/gtest.h>

inline bool RunningUnderCi()
{
    const char* ci = std::getenv("CI");
    if (!ci)
        return false;
    const std::string_view value(ci);
    return !value.empty() && value != "false" && value != "0";
}

// Use in a test body (or SetUp) like GTEST_SKIP: KELVANE_SKIP_UNLESS_CI("the locale is missing");
#define KELVANE_SKIP_UNLESS_CI(reason)                                                             \
    do {                                                                                           \
        if (RunningUnderCi())                                                                      \
            GTEST_FAIL() << "cannot run here, and a skip under CI would count as a pass: "         \
                         << (reason);                                                              \
        else                                                                                       \
            GTEST_SKIP() << (reason);                                                              \
    } while (false)
