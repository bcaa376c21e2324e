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

// The environment variable that chooses how states number the readers they do not place
// (from1, from0 or sparse, as the [module] key slot_ids), read each time a state is parsed.
inline constexpr char kSlotIdsVariable[] = "KELVANE_SIM_SLOT_IDS";

// Sets the module's numbering from a slot_ids choice: from1, from0 or sparse.
bool SetSlotIds(ModuleBehaviour& module, std::string_view value, std::string& error);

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
