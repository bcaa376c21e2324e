#pragma once

#include "CardWorld.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sim {

// Readers of the line-oriented state text (see README.md). Each returns nullopt with a
// reason that names the line when the text is not understood; file: values are read
// relative to baseDir. Object handles are left at 0 for the module to give.

// A whole state: [module], [reader], [hotplug_slot], [card], [token] and [object] sections.
std::optional<World> ParseState(std::string_view text, const std::filesystem::path& baseDir,
                                std::string& error);

// One card: a [card] section with the [token] and [object] sections that follow it.
std::optional<Card> ParseCard(std::string_view text, const std::filesystem::path& baseDir,
                              std::string& error);

// One [object] section.
std::optional<TokenObject> ParseObject(std::string_view text, const std::filesystem::path& baseDir,
                                       std::string& error);

// A card with empty tokens and the default labels, PINs and PUK.
Card DefaultCard();

} // namespace sim
