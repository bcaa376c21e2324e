#pragma once

// The log lines of card reading itself, without the certificate parser's indented details,
// whose order follows the order in which a module lists the objects.

#include <string>
#include <vector>

inline std::vector<std::string> CardReadingLines(const std::vector<std::string>& lines)
{
    std::vector<std::string> reading;
    for (const std::string& line : lines)
        if (line.empty() || line[0] != '\t')
            reading.push_back(line);
    return reading;
}
