/*
 * Counts the module calls in flight through the lifetime of InFlightCall objects, and raises a
 * flag that stays up until ClearOverlap once two lifetimes have overlapped.
 */
#include "OverlapDetector.h"

namespace sim {
namespace {

std::atomic<int> g_callsInFlight{0};
std::atomic<bool> g_overlapDetected{false};

} // namespace

InFlightCall::InFlightCall() noexcept
{
    // fetch_add returns the count before the increment, in one atomic step: of two calls entering
    // together, one gets 0 and the other 1, so the overlap cannot be missed.
    if (g_callsInFlight.fetch_add(1) > 0) {
        g_overlapDetected = true;
    }
}

InFlightCall::~InFlightCall()
{
    g_callsInFlight.fetch_sub(1);
}

bool OverlapDetected() noexcept
{
    return g_overlapDetected;
}

int CallsInFlight() noexcept
{
    return g_callsInFlight;
}

void ClearOverlap() noexcept
{
    // The count is left alone, since calls still running will each subtract themselves.
    g_overlapDetected = false;
}

} // namespace sim
