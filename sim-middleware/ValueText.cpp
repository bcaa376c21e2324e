/*
 * Turns the value notations of state text into bytes, numbers and flags. ParseAttributeValue picks
 * a notation by its prefix, passes the remainder to the matching decoder and words the error when
 * that decoder gives nullopt; the smaller readers report failure by nullopt alone. An empty byte
 * string is a valid result, distinct from nullopt, so callers have to test the optional and not
 * the size.
 */
#include "ValueText.h"

#include <charconv>
#include <fstream>
#include <iterator>

namespace sim {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix)
{
    // substr clamps the count, so a text shorter than the prefix simply compares unequal.
    return text.substr(0, prefix.size()) == prefix;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

int Base64Digit(char c)
{
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::optional<Bytes> ReadWholeFile(const std::filesystem::path& path, std::string& error)
{
    // Binary mode keeps bytes such as CR LF pairs unchanged on Windows.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path.string();
        return std::nullopt;
    }
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

// Returns a view into the caller's characters, so it must not outlive them; an all-blank text
// gives an empty view.
std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::optional<unsigned long long> ParseUnsigned(std::string_view text)
{
    int base = 10;
    // std::from_chars does not accept a "0x" prefix itself, so it is removed here: "0x1F" is read
    // as "1F" in base 16, giving 31.
    if (StartsWith(text, "0x") || StartsWith(text, "0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    unsigned long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The end check refuses trailing characters, as in "12x"; ec covers overflow and a missing
    // first digit, including a leading blank or sign.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<bool> ParseYesNo(std::string_view text)
{
    if (text == "yes" || text == "true" || text == "1") {
        return true;
    }
    if (text == "no" || text == "false" || text == "0") {
        return false;
    }
    return std::nullopt;
}

std::optional<Bytes> DecodeBase64(std::string_view text)
{
    Bytes bytes;
    unsigned accumulator = 0;
    int bits = 0;
    bool padding = false;
    for (char c : text) {
        if (IsBlank(c)) {
            continue;
        }
        if (c == '=') {
            padding = true;
            continue;
        }
        const int digit = Base64Digit(c);
        if (digit < 0 || padding) {
            return std::nullopt;
        }
        // Only the low bits still waiting for output matter, so older bits may shift out of the
        // top. For "TWE=", T and W (19, 22) make 1238; shifted right by 4 that gives 77, and E
        // then completes 97.
        accumulator = (accumulator << 6) | static_cast<unsigned>(digit);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<unsigned char>((accumulator >> bits) & 0xFF));
        }
    }
    // Six leftover bits cannot come from whole bytes.
    if (bits >= 6) {
        return std::nullopt;
    }
    return bytes;
}

std::optional<Bytes> DecodeHex(std::string_view text)
{
    Bytes bytes;
    // Holds the first digit of a pair, or -1 between bytes. A separator or the end of the text is
    // accepted only at -1, so "4b:01" decodes and "4:b01" does not.
    int high = -1;
    for (char c : text) {
        if (IsBlank(c) || c == ':') {
            if (high >= 0) {
                return std::nullopt;
            }
            continue;
        }
        const int digit = HexDigit(c);
        if (digit < 0) {
            return std::nullopt;
        }
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<unsigned char>(high * 16 + digit));
            high = -1;
        }
    }
    if (high >= 0) {
        return std::nullopt;
    }
    return bytes;
}

std::optional<Bytes> ParseAttributeValue(std::string_view text,
                                         const std::filesystem::path& baseDir, std::string& error)
{
    // Removes the prefix from text on a match and leaves it untouched otherwise, so the final
    // branch still sees the whole value.
    const auto withPrefix = [&](std::string_view prefix) {
        if (!StartsWith(text, prefix)) {
            return false;
        }
        text.remove_prefix(prefix.size());
        return true;
    };
    std::optional<Bytes> value;
    if (withPrefix("hex:")) {
        value = DecodeHex(text);
    } else if (withPrefix("base64:")) {
        value = DecodeBase64(text);
    } else if (withPrefix("file:")) {
        const std::filesystem::path path(Trim(text));
        // Returns directly so that the reader's own error is kept instead of the malformed value
        // message below.
        return ReadWholeFile(path.is_absolute() ? path : baseDir / path, error);
    } else if (withPrefix("text:")) {
        // Lets a value begin with another prefix literally: "text:hex:01" yields the six
        // characters "hex:01".
        value = Bytes(text.begin(), text.end());
    } else if (withPrefix("ulong:")) {
        if (const auto number = ParseUnsigned(Trim(text))) {
            value = UlongBytes(static_cast<CK_ULONG>(*number));
        }
    } else if (withPrefix("bool:")) {
        if (const auto flag = ParseYesNo(Trim(text))) {
            value = BoolBytes(*flag);
        }
    } else {
        value = Bytes(text.begin(), text.end());
    }
    if (!value) {
        error = "malformed value '" + std::string(text) + "'";
    }
    return value;
}

} // namespace sim
