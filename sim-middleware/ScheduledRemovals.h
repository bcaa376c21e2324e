#pragma once

#include "FunctionIds.h"

#include <cstddef>
#include <mutex>
#include <vector>

namespace sim {

// Card removals that tests tie to a module call: "the card leaves reader r just before (or
// just after) the nth call of this function from now on". They show what the program does
// when a card goes at the worst moment, which a test cannot hit from outside.
class ScheduledRemovals
{
public:
    enum class When
    {
        BeforeCall,
        AfterCall
    };
    // The readers whose card leaves around one call.
    struct Due
    {
        std::vector<std::size_t> before;
        std::vector<std::size_t> after;
    };

    static ScheduledRemovals& Instance();

    void Add(std::size_t reader, FunctionId function, unsigned long nthCall, When when);
    // Counts one call of the function and hands out the removals due at it.
    Due TakeForCall(FunctionId function);
    void Clear();

private:
    struct Pending
    {
        std::size_t reader;
        FunctionId function;
        unsigned long callsToGo;
        When when;
    };

    std::mutex m_mutex;
    std::vector<Pending> m_pending;
};

} // namespace sim
