/*
 * Reads the limit from the settings and clamps it: 50 becomes 100, and 90000 becomes 60000.
 */
#include "gui/StatusCheckTimeLimit.h"

#include <wx/confbase.h>

#include <algorithm>

std::chrono::milliseconds StatusCheckTimeLimit(const wxConfigBase& config)
{
    const long kept = config.ReadLong("StatusCheck/TimeLimitMilliseconds", 10000);
    return std::chrono::milliseconds(std::clamp(kept, 100L, 60000L));
}
