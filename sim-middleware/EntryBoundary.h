#pragma once

#include "CallJournal.h"
#include "ForcedResults.h"
#include "FunctionIds.h"
#include "OverlapDetector.h"

#include <p11-kit/pkcs11.h>

#include <algorithm>

namespace sim {

// What every entry point of the module does around its work: it counts itself as a call
// in flight (so overlapping calls are noticed), answers a forced result instead of
// working when a test asked for one, keeps any C++ exception from crossing into the
// caller (CKR_GENERAL_ERROR instead), and files the call in the journal. The body gets the
// journal record to fill in with what it was given and what it gave back.
template <typename Body> CK_RV GuardedCall(FunctionId function, Body&& body) noexcept
{
    const InFlightCall inFlight;
    SimCallRecord record{};
    try {
        record = CallJournal::Instance().Open(function);
        if (const auto forced = ForcedResults::Instance().TakeForCall(function)) {
            record.result = *forced;
            record.forced = 1;
        } else {
            record.result = body(record);
        }
    } catch (...) {
        record.result = CKR_GENERAL_ERROR;
    }
    try {
        CallJournal::Instance().Append(record);
    } catch (...) {
        // A journal that cannot grow must not change what the caller is told.
    }
    return record.result;
}

// Notes the types and lengths of a template, as far as the record has room.
inline void RecordTemplate(SimCallRecord& record, const CK_ATTRIBUTE* attributes, CK_ULONG count)
{
    record.count = count;
    if (attributes == nullptr) {
        return;
    }
    record.attribute_count = std::min<CK_ULONG>(count, SIM_RECORDED_ATTRIBUTES);
    for (CK_ULONG index = 0; index < record.attribute_count; ++index) {
        record.attribute_types[index] = attributes[index].type;
        record.attribute_lengths[index] = attributes[index].ulValueLen;
    }
}

} // namespace sim
