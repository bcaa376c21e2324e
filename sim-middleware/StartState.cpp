/*
 * Picks the start text, from a file or built in, and has ParseState turn it into a World, with a
 * folder for resolving relative file values. Failure gives nullopt and a reason in error.
 */
#include "StartState.h"

#include "DemoState.h"
#include "StateText.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace sim {

std::optional<World> LoadDemoState(std::string& error)
{
    return ParseState(DemoStateText(), std::filesystem::current_path(), error);
}

std::optional<World> LoadStateFile(const std::filesystem::path& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the state file " + path.string();
        return std::nullopt;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto world = ParseState(text, path.parent_path(), error);
    if (!world) {
        error = path.string() + ", " + error;
    }
    return world;
}

std::optional<World> LoadStartState(std::string& error)
{
    const char* path = std::getenv(kStateVariable);
    if (path != nullptr && *path != '\0') {
        return LoadStateFile(path, error);
    }
    return LoadDemoState(error);
}

} // namespace sim
