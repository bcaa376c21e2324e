/*
 * Converts state text values into fields, writing a field only after its value has passed every
 * check.
 */
#include "StateFields.h"

namespace sim {

bool SetText(std::string& field, std::string_view value, std::size_t limit, std::string& error)
{
    std::string text(value);
    if (value.substr(0, 4) == "hex:") {
        const auto bytes = DecodeHex(value.substr(4));
        if (!bytes) {
            error = "malformed value '" + std::string(value.substr(4)) + "'";
            return false;
        }
        text.assign(bytes->begin(), bytes->end());
    }
    // The limit counts decoded bytes, not characters typed: "hex:4142" is two bytes long. Plain
    // text is counted in UTF-8 bytes, so an accented letter takes more than one.
    if (text.size() > limit) {
        error = "'" + std::string(value) + "' is longer than " + std::to_string(limit) + " bytes";
        return false;
    }
    field = std::move(text);
    return true;
}

bool SetYesNo(bool& field, std::string_view value, std::string& error)
{
    const auto flag = ParseYesNo(value);
    if (!flag) {
        error = "expected yes or no";
        return false;
    }
    field = *flag;
    return true;
}

} // namespace sim
