#pragma once

#include "CardWorld.h"

#include <filesystem>
#include <optional>
#include <string>

namespace sim {

// The environment variable that names the state file the module starts from.
inline constexpr char kStateVariable[] = "KELVANE_SIM_STATE";

// The state the module starts from: the file named by KELVANE_SIM_STATE when that is set
// and not empty, otherwise the built-in demonstration card.
std::optional<World> LoadStartState(std::string& error);

std::optional<World> LoadDemoState(std::string& error);
// A state file; file: values in it are read relative to the file's folder.
std::optional<World> LoadStateFile(const std::filesystem::path& path, std::string& error);

} // namespace sim
