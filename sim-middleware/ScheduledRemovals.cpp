/*
 * Keeps one process-wide list of card removals tied to coming module calls. Add queues a reader
 * with a countdown, and TakeForCall counts one call and returns the readers due, split into those
 * before and those after it. Nothing is removed here: the caller has to act on the two lists at
 * the right moments. One mutex guards the list in all three operations.
 */
#include "ScheduledRemovals.h"

namespace sim {

ScheduledRemovals& ScheduledRemovals::Instance()
{
    static ScheduledRemovals removals;
    return removals;
}

// nthCall counts from 1, the next call. The reader index is stored unchecked, and several entries
// may name the same call.
void ScheduledRemovals::Add(std::size_t reader, FunctionId function, unsigned long nthCall,
                            When when)
{
    const std::lock_guard lock(m_mutex);
    m_pending.push_back({reader, function, nthCall, when});
}

ScheduledRemovals::Due ScheduledRemovals::TakeForCall(FunctionId function)
{
    const std::lock_guard lock(m_mutex);
    // Both lists stay empty when nothing falls due. Being a value, the result can be used after
    // the mutex is released.
    Due due;
    std::erase_if(m_pending, [&](Pending& entry) {
        if (entry.function != function || --entry.callsToGo != 0) {
            return false;
        }
        (entry.when == When::BeforeCall ? due.before : due.after).push_back(entry.reader);
        return true;
    });
    return due;
}

void ScheduledRemovals::Clear()
{
    const std::lock_guard lock(m_mutex);
    m_pending.clear();
}

} // namespace sim
