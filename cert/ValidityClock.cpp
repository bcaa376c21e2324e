/*
 * Keeps one process-wide optional moment, which replaces the system clock for as long as it is
 * set.
 */
#include "cert/ValidityClock.h"

namespace {

std::optional<std::time_t>& FixedMoment()
{
    static std::optional<std::time_t> moment;
    return moment;
}

} // namespace

std::time_t ValidityNow()
{
    return FixedMoment().value_or(std::time(nullptr));
}

void FixValidityNow(std::optional<std::time_t> moment)
{
    FixedMoment() = moment;
}
