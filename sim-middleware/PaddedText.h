#pragma once

#include "CardWorld.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace sim {

// PKCS#11 text fields have a fixed size, are padded with blanks (or, by some modules, with
// NULs) and carry no terminator. The state loader refuses texts that do not fit, so
// cutting here only guards the copy.
template <typename Char, std::size_t Size>
void FillPadded(Char (&field)[Size], std::string_view text, Padding padding = Padding::Blanks)
{
    static_assert(sizeof(Char) == 1);
    std::memset(field, padding == Padding::Nuls ? '\0' : ' ', Size);
    std::memcpy(field, text.data(), std::min(Size, text.size()));
}

} // namespace sim
