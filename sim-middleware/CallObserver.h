#pragma once

#include "FunctionIds.h"
#include "SimControl.h"

namespace sim {

// The test's look at each PKCS#11 call from inside it (sim_observe_calls): what the caller's
// own state is while the module works can only be seen from there.
void SetCallObserver(SimCallObserver observer, void* context) noexcept;
// Tells the observer, if any, on the calling thread, that the function has been entered.
void TellCallObserver(FunctionId function) noexcept;

} // namespace sim
