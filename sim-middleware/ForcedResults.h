#pragma once

#include "FunctionIds.h"

#include <p11-kit/pkcs11.h>

#include <mutex>
#include <optional>
#include <vector>

namespace sim {

// Results that tests ask for in advance: "the nth call of this function from now on
// returns this value".
class ForcedResults
{
public:
    static ForcedResults& Instance();

    void Add(FunctionId function, unsigned long nthCall, CK_RV result);
    // Counts one call of the function; the forced result if this is the call it was meant
    // for. When two were set for the same call, the earlier one wins and the other is
    // dropped with it.
    std::optional<CK_RV> TakeForCall(FunctionId function);
    void Clear();

private:
    struct Pending
    {
        FunctionId function;
        unsigned long callsToGo;
        CK_RV result;
    };

    std::mutex m_mutex;
    std::vector<Pending> m_pending;
};

} // namespace sim
