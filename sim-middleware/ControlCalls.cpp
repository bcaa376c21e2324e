// The control functions of SimControl.h about module calls: forced answers, removals at a
// call, the journal, a test's observer and overlap detection.
#include "SimControl.h"

#include "CallJournal.h"
#include "CallObserver.h"
#include "ControlSupport.h"
#include "ForcedResults.h"
#include "FunctionIds.h"
#include "OverlapDetector.h"
#include "ScheduledRemovals.h"
#include "Simulator.h"

#include <optional>
#include <string>

namespace sim {
namespace {

// The function named for something a test scheduled at its nth call, counted from 1.
std::optional<FunctionId> ScheduledCall(const char* function, unsigned long nthCall,
                                        std::string& error)
{
    // Both ways of failing return an empty optional with a reason in error, so callers can pass
    // the failure on without adding a text.
    const auto id = function != nullptr ? FindFunction(function) : std::nullopt;
    if (!id) {
        error = "unknown function '" + std::string(function != nullptr ? function : "") + "'";
        return std::nullopt;
    }
    if (nthCall == 0) {
        error = "calls are counted from 1";
        return std::nullopt;
    }
    return id;
}

} // namespace
} // namespace sim

using namespace sim;

extern "C" {

SIM_API int sim_force_result(const char* function, unsigned long nth_call, CK_RV result)
{
    return Control([&](std::string& error) {
        const auto id = ScheduledCall(function, nth_call, error);
        // Nothing is scheduled unless both the name and the call number were accepted.
        if (id) {
            ForcedResults::Instance().Add(*id, nth_call,
                                          ForcedAnswer{ForcedAnswer::Kind::Result, result, 0});
        }
        return id.has_value();
    });
}

SIM_API int sim_force_null_function_list(unsigned long nth_call)
{
    return Control([&](std::string& error) {
        // Goes through the same lookup as names given by callers, which also brings the refusal of
        // call number 0.
        const auto id = ScheduledCall("C_GetFunctionList", nth_call, error);
        if (id) {
            ForcedResults::Instance().Add(
                *id, nth_call, ForcedAnswer{ForcedAnswer::Kind::NullFunctionList, CKR_OK, 0});
        }
        return id.has_value();
    });
}

SIM_API int sim_set_endless(CK_SLOT_ID slot, int objects)
{
    return Control([&](std::string&) {
        // Here objects is a switch and not a quantity: 0 turns the behaviour off, and 1 and 500
        // both turn it on. The slot is handed on unchecked, and the step returns true whatever it
        // is, so only an exception makes this call fail.
        Simulator::Instance().SetEndless(slot, objects != 0);
        return true;
    });
}

SIM_API int sim_force_count(const char* function, unsigned long nth_call, CK_ULONG count)
{
    return Control([&](std::string& error) {
        const auto id = ScheduledCall(function, nth_call, error);
        if (!id) {
            return false;
        }
        // Other functions are turned away before Add, even when their name and call number are
        // valid.
        if (*id != FunctionId::GetSlotList && *id != FunctionId::GetAttributeValue) {
            error = "only C_GetSlotList and C_GetAttributeValue report a count that can be forced";
            return false;
        }
        ForcedResults::Instance().Add(*id, nth_call,
                                      ForcedAnswer{ForcedAnswer::Kind::Count, CKR_OK, count});
        return true;
    });
}

SIM_API int sim_remove_card_at_call(int reader, const char* function, unsigned long nth_call,
                                    int after_call)
{
    return Control([&](std::string& error) {
        const auto id = ScheduledCall(function, nth_call, error);
        if (!id) {
            return false;
        }
        // Only whether FindReader returns a reader matters; the pointer is dropped inside the
        // callback and the index is what gets scheduled. The card is not looked at, so a removal
        // can be planned for a reader that is still empty.
        const bool readerKnown = Simulator::Instance().Edit(
            [&](World& world, std::string& reason) {
                return FindReader(world, reader, reason) != nullptr;
            },
            error);
        if (readerKnown) {
            // Any nonzero after_call lets the call finish before the card goes; 0 takes the card
            // away first.
            ScheduledRemovals::Instance().Add(static_cast<std::size_t>(reader), *id, nth_call,
                                              after_call != 0
                                                  ? ScheduledRemovals::When::AfterCall
                                                  : ScheduledRemovals::When::BeforeCall);
        }
        return readerKnown;
    });
}

SIM_API size_t sim_journal_size(void)
{
    // Keeps a defined answer of 0 should the step throw; sim_last_error then holds the reason.
    std::size_t size = 0;
    Control([&](std::string&) {
        size = CallJournal::Instance().Size();
        return true;
    });
    return size;
}

SIM_API int sim_journal_get(size_t index, SimCallRecord* record)
{
    return Control([&](std::string& error) {
        const auto found = CallJournal::Instance().At(index);
        // Both tests precede the copy, so on failure the caller's record stays as it was.
        if (!found || record == nullptr) {
            error = "no journal record " + std::to_string(index);
            return false;
        }
        *record = *found;
        return true;
    });
}

SIM_API void sim_journal_clear(void)
{
    // The status is dropped because the function returns nothing.
    Control([](std::string&) {
        CallJournal::Instance().Clear();
        return true;
    });
}

SIM_API unsigned long sim_current_thread_id(void)
{
    return CurrentThreadId();
}

SIM_API void sim_observe_calls(SimCallObserver observer, void* context)
{
    // Only the raw context pointer is handed on: nothing here takes ownership of what it points to
    // or keeps it alive, so that remains the caller's task. No status comes back, and the last
    // error is not changed.
    SetCallObserver(observer, context);
}

SIM_API int sim_overlap_detected(void)
{
    return OverlapDetected() ? 1 : 0;
}

SIM_API int sim_calls_in_flight(void)
{
    // A plain number and not a status, so 0 means that no call is in progress.
    return CallsInFlight();
}

} // extern "C"
