#pragma once

#include "CardWorld.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sim {

// Small readers of the value notations used in state text.

// Decimal, or hexadecimal after "0x".
std::optional<unsigned long long> ParseUnsigned(std::string_view text);
// yes/no, true/false, 1/0.
std::optional<bool> ParseYesNo(std::string_view text);
// Base64 with or without padding; blanks and line breaks are ignored.
std::optional<Bytes> DecodeBase64(std::string_view text);
// Pairs of hexadecimal digits; blanks and colons between bytes are ignored.
std::optional<Bytes> DecodeHex(std::string_view text);

// An attribute value: "hex:..", "base64:..", "file:<path>" (relative paths from baseDir),
// "text:..", "ulong:<number>", "bool:yes|no"; anything else is taken as its UTF-8 bytes.
std::optional<Bytes> ParseAttributeValue(std::string_view text,
                                         const std::filesystem::path& baseDir, std::string& error);

std::string_view Trim(std::string_view text);

} // namespace sim
