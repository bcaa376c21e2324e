#pragma once

#include "ValueText.h"

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

namespace sim {

// Setters of state text fields. Each answers false, with a reason, and leaves the field
// alone when the value does not fit it.

// A fixed-size PKCS#11 text: its UTF-8 text, or after "hex:" any bytes at all, so that a
// state can show the malformed names real readers and cards come with.
bool SetText(std::string& field, std::string_view value, std::size_t limit, std::string& error);

bool SetYesNo(bool& field, std::string_view value, std::string& error);

template <typename Number> bool SetNumber(Number& field, std::string_view value, std::string& error)
{
    const auto number = ParseUnsigned(value);
    if (!number || *number > std::numeric_limits<Number>::max()) {
        error = "expected a number, got '" + std::string(value) + "'";
        return false;
    }
    field = static_cast<Number>(*number);
    return true;
}

// One of a few named values: {{"queued", SlotEvents::Queued}, ...}.
template <typename Value, std::size_t Count>
bool SetChoice(Value& field, std::string_view value,
               const std::pair<std::string_view, Value> (&choices)[Count], std::string& error)
{
    for (const auto& [name, choice] : choices) {
        if (value == name) {
            field = choice;
            return true;
        }
    }
    error = "expected ";
    for (std::size_t index = 0; index < Count; ++index) {
        if (index > 0) {
            error += index + 1 == Count ? " or " : ", ";
        }
        error += choices[index].first;
    }
    return false;
}

} // namespace sim
