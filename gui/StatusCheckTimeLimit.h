#pragma once

#include <chrono>

class wxConfigBase;

// How long each exchange of a status check with a server may take: the limit kept in the
// settings ("StatusCheck/TimeLimitMilliseconds"), 10 seconds when none is kept, and never below
// a tenth of a second or above a minute.
std::chrono::milliseconds StatusCheckTimeLimit(const wxConfigBase& config);
