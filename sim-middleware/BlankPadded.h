#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace sim {

// PKCS#11 text fields have a fixed size, are padded with blanks and carry no terminator.
// The state loader refuses texts that do not fit, so cutting here only guards the copy.
template <typename Char, std::size_t Size>
void FillBlankPadded(Char (&field)[Size], std::string_view text)
{
    static_assert(sizeof(Char) == 1);
    std::memset(field, ' ', Size);
    std::memcpy(field, text.data(), std::min(Size, text.size()));
}

} // namespace sim
