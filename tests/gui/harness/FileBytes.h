#pragma once

// The whole content of a file as bytes, for comparing what the program wrote with what a
// card holds. A file that cannot be read gives the empty string.

#include <fstream>
#include <sstream>
#include <string>

inline std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}
