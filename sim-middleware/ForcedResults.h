#pragma once

#include "FunctionIds.h"

#include <p11-kit/pkcs11.h>

#include <mutex>
#include <optional>
#include <vector>

namespace sim {

// What a forced call answers instead of doing its work.
struct ForcedAnswer
{
    enum class Kind
    {
        Result,           // the result alone; no argument is touched
        NullFunctionList, // C_GetFunctionList: CKR_OK and a null list pointer
        Count             // C_GetSlotList, C_GetAttributeValue: CKR_OK and the count alone
    };
    Kind kind = Kind::Result;
    CK_RV result = CKR_OK;
    CK_ULONG count = 0;
};

// Answers that tests ask for in advance: "the nth call of this function from now on
// answers this".
class ForcedResults
{
public:
    static ForcedResults& Instance();

    void Add(FunctionId function, unsigned long nthCall, const ForcedAnswer& answer);
    // Counts one call of the function; the forced answer if this is the call it was meant
    // for. When two were set for the same call, the earlier one wins and the other is
    // dropped with it.
    std::optional<ForcedAnswer> TakeForCall(FunctionId function);
    void Clear();

private:
    struct Pending
    {
        FunctionId function;
        unsigned long callsToGo;
        ForcedAnswer answer;
    };

    std::mutex m_mutex;
    std::vector<Pending> m_pending;
};

} // namespace sim
