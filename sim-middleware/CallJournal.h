#pragma once

#include "FunctionIds.h"
#include "SimControl.h"

#include <atomic>
#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

namespace sim {

// The record of every PKCS#11 call the module received, kept in the order the calls
// entered. A call is numbered when it enters and recorded when it returns, so a call that
// blocks (a pinpad entry) is filed before the shorter calls that overlapped it.
class CallJournal
{
public:
    static CallJournal& Instance();

    // A record for a call entering now: its number, name and thread, every other field
    // "not applicable".
    SimCallRecord Open(FunctionId function);
    void Append(const SimCallRecord& record);

    std::size_t Size() const;
    std::optional<SimCallRecord> At(std::size_t index) const;
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::vector<SimCallRecord> m_records;
    std::atomic<unsigned long> m_lastSequence{0};
};

unsigned long CurrentThreadId();

} // namespace sim
