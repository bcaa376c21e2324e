// The moment against which the certificate pages judge how long a certificate lasts.
#pragma once

#include <ctime>
#include <optional>

// Now, unless a test fixed another moment.
std::time_t ValidityNow();

// Fixes the moment ValidityNow gives; nullopt gives the system's clock back. Tests fix it so
// that a certificate's remaining days do not depend on the day the test runs.
void FixValidityNow(std::optional<std::time_t> moment);
