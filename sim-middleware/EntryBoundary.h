#pragma once

#include "CallJournal.h"
#include "CallObserver.h"
#include "ForcedResults.h"
#include "FunctionIds.h"
#include "OverlapDetector.h"
#include "ScheduledRemovals.h"
#include "Simulator.h"

#include <p11-kit/pkcs11.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace sim {

// What a call whose answer was forced does by default: it answers the forced result and
// touches no argument.
inline CK_RV AnswerForced(const ForcedAnswer& answer, SimCallRecord&)
{
    return answer.result;
}

// Takes the cards out of the readers, as a test scheduled; a reader already empty stays so.
inline void RemoveCards(const std::vector<std::size_t>& readers)
{
    for (const std::size_t reader : readers) {
        std::string ignored;
        Simulator::Instance().RemoveCard(reader, ignored);
    }
}

// What every entry point of the module does around its work: it counts itself as a call
// in flight (so overlapping calls are noticed), takes a card out just before or after the
// call when a test scheduled it, gives a forced answer instead of working when a test
// asked for one, keeps any C++ exception from crossing into the caller (CKR_GENERAL_ERROR
// instead), and files the call in the journal. The body gets the
// journal record to fill in with what it was given and what it gave back; so does
// answerForced, which the few functions that can be forced to more than a result bring.
template <typename Body, typename Forced>
CK_RV GuardedCall(FunctionId function, Body&& body, Forced&& answerForced) noexcept
{
    const InFlightCall inFlight;
    TellCallObserver(function);
    SimCallRecord record{};
    try {
        record = CallJournal::Instance().Open(function);
        const auto removals = ScheduledRemovals::Instance().TakeForCall(function);
        RemoveCards(removals.before);
        if (const auto forced = ForcedResults::Instance().TakeForCall(function)) {
            record.forced = 1;
            record.result = answerForced(*forced, record);
        } else {
            record.result = body(record);
        }
        RemoveCards(removals.after);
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

template <typename Body> CK_RV GuardedCall(FunctionId function, Body&& body) noexcept
{
    return GuardedCall(function, std::forward<Body>(body), AnswerForced);
}

// The PIN calls and the calls that end a session or a login: their arguments are journalled
// whether or not the answer is forced, so that a forced answer still shows which session,
// user and keypad entry the call was about, and a test can tell that a session the program
// gave back, or a login it ended, was the one it had. Only the pointers are noted; a PIN's
// bytes are never read for the journal.
template <typename Describe, typename Body>
CK_RV GuardedDescribedCall(FunctionId function, Describe&& describe, Body&& body) noexcept
{
    return GuardedCall(
        function,
        [&](SimCallRecord& record) {
            describe(record);
            return body();
        },
        [&](const ForcedAnswer& answer, SimCallRecord& record) {
            describe(record);
            return answer.result;
        });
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
