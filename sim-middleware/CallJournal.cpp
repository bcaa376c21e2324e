/*
 * Keeps one process-wide list of call records, sorted by entry number. Open numbers a call without
 * storing it; the caller completes the record and hands it to Append. The mutex guards the list,
 * while the counter is atomic, so Open takes no lock.
 */
#include "CallJournal.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace sim {

CallJournal& CallJournal::Instance()
{
    static CallJournal journal;
    return journal;
}

SimCallRecord CallJournal::Open(FunctionId function)
{
    SimCallRecord record{};
    record.sequence = ++m_lastSequence;
    // The record starts zeroed and the last byte is never written, so a name too long for the
    // field is cut but still terminated.
    std::strncpy(record.function, FunctionName(function), sizeof record.function - 1);
    record.slot = SIM_NOT_APPLICABLE;
    record.session = SIM_NOT_APPLICABLE;
    record.object = SIM_NOT_APPLICABLE;
    record.flags = SIM_NOT_APPLICABLE;
    record.user_type = SIM_NOT_APPLICABLE;
    record.null_pins = -1;
    record.count = SIM_NOT_APPLICABLE;
    record.attribute_count = 0;
    record.thread_id = CurrentThreadId();
    return record;
}

void CallJournal::Append(const SimCallRecord& record)
{
    const std::lock_guard lock(m_mutex);
    // If call 1 blocks while call 2 returns, the list holds 2 first; 1 is then inserted before it.
    const auto place = std::upper_bound(m_records.begin(), m_records.end(), record.sequence,
                                        [](unsigned long sequence, const SimCallRecord& other) {
                                            return sequence < other.sequence;
                                        });
    m_records.insert(place, record);
}

std::size_t CallJournal::Size() const
{
    const std::lock_guard lock(m_mutex);
    return m_records.size();
}

std::optional<SimCallRecord> CallJournal::At(std::size_t index) const
{
    const std::lock_guard lock(m_mutex);
    if (index >= m_records.size()) {
        return std::nullopt;
    }
    // Returns a copy, which stays valid when the list later grows or is cleared.
    return m_records[index];
}

void CallJournal::Clear()
{
    const std::lock_guard lock(m_mutex);
    m_records.clear();
    m_lastSequence = 0;
}

unsigned long CurrentThreadId()
{
    return static_cast<unsigned long>(gettid());
}

} // namespace sim
