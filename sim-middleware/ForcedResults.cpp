/*
 * Keeps one process-wide list of answers that tests have asked for in advance. Add queues an entry
 * with its own countdown, TakeForCall lowers the countdowns of the function being called and hands
 * out the answer that reaches zero, and Clear forgets them all. Each of the three holds the mutex
 * for its whole run, so entries may be added from one thread while another makes calls.
 */
#include "ForcedResults.h"

namespace sim {

ForcedResults& ForcedResults::Instance()
{
    static ForcedResults forced;
    return forced;
}

// nthCall counts from 1, the next call. Entries stay in the order they were added, which is what
// lets the earlier of two win in TakeForCall.
void ForcedResults::Add(FunctionId function, unsigned long nthCall, const ForcedAnswer& answer)
{
    const std::lock_guard lock(m_mutex);
    m_pending.push_back({function, nthCall, answer});
}

std::optional<ForcedAnswer> ForcedResults::TakeForCall(FunctionId function)
{
    const std::lock_guard lock(m_mutex);
    std::optional<ForcedAnswer> result;
    for (auto entry = m_pending.begin(); entry != m_pending.end();) {
        // The function is compared first, so a call of another function leaves the countdown
        // alone. With entries for calls 1 and 3 of one function, the first call takes the former
        // and leaves the latter at 2.
        if (entry->function == function && --entry->callsToGo == 0) {
            // The loop goes on after a hit, because every later entry for this function must count
            // this call too.
            if (!result) {
                result = entry->answer;
            }
            entry = m_pending.erase(entry);
        } else {
            ++entry;
        }
    }
    return result;
}

void ForcedResults::Clear()
{
    const std::lock_guard lock(m_mutex);
    m_pending.clear();
}

} // namespace sim
