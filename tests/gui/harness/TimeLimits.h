#pragma once

// How long the harness waits before it calls a wait failed. The limits are far above what a
// normal run needs, so they only end tests that would otherwise hang; under valgrind, which runs
// everything tens of times slower, KELVANE_TEST_TIME_SCALE stretches them by its factor.

#include <chrono>
#include <cstdlib>

template <class Duration> Duration TimeLimit(Duration normalRun)
{
    static const int factor = [] {
        const char* text = std::getenv("KELVANE_TEST_TIME_SCALE");
        const int value = text ? std::atoi(text) : 1;
        return value > 1 ? value : 1;
    }();
    return normalRun * factor;
}
