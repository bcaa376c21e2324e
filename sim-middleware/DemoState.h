#pragma once

#include <string_view>

namespace sim {

// The built-in demonstration state: one reader holding the card of a Latvian holder,
// written at build time by the demonstration card generator.
std::string_view DemoStateText();

} // namespace sim
