#pragma once

#include <atomic>

namespace sim {

// The program promises never to have two module calls running at once (it initialises the
// module without locking callbacks). Each entry point holds one of these for its whole
// run; it counts the calls in flight with an atomic, before any lock is taken, so a
// second call entering while another still runs is seen even though the module's own
// mutex would have kept the two apart.
class InFlightCall
{
public:
    InFlightCall() noexcept;
    ~InFlightCall();
    InFlightCall(const InFlightCall&) = delete;
    InFlightCall& operator=(const InFlightCall&) = delete;
};

bool OverlapDetected() noexcept;
int CallsInFlight() noexcept;
void ClearOverlap() noexcept;

} // namespace sim
