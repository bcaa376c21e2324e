#pragma once

// A new folder of the caller's alone (mode 0700) in the system's temporary folder, named
// from the prefix; empty when none could be made.

#include <filesystem>
#include <string>
#include <vector>

#include <stdlib.h>

inline std::string MakeTemporaryFolder(const std::string& prefix)
{
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error)
        return {};
    const std::string pattern = (temporary / (prefix + "-XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    return mkdtemp(name.data()) ? std::string(name.data()) : std::string();
}
