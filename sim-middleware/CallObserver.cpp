/*
 * Holds one observer for the whole process and calls it with the name of each function reported.
 * Setting a new one replaces the last; a null function turns the calls off.
 */
#include "CallObserver.h"

#include <mutex>

namespace sim {
namespace {

struct Observer
{
    SimCallObserver function = nullptr;
    void* context = nullptr;
};

std::mutex& ObserverLock()
{
    static std::mutex lock;
    return lock;
}

Observer& CurrentObserver()
{
    static Observer observer;
    return observer;
}

} // namespace

void SetCallObserver(SimCallObserver observer, void* context) noexcept
{
    const std::lock_guard<std::mutex> guard(ObserverLock());
    CurrentObserver() = {observer, context};
}

void TellCallObserver(FunctionId function) noexcept
{
    Observer observer;
    {
        const std::lock_guard<std::mutex> guard(ObserverLock());
        // Function and context are copied together under the lock, so a concurrent change cannot
        // mix one observer's function with another's context.
        observer = CurrentObserver();
    }
    // Called without the lock, so the observer may use the control functions.
    if (observer.function != nullptr)
        observer.function(FunctionName(function), observer.context);
}

} // namespace sim
