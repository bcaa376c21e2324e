#pragma once

// When a keyboard PIN dialog may be confirmed. Only entries too short to be a PIN or PUK are
// held back here, so that a slip of the finger costs none of the card's tries; whether a
// longer entry is right is for the card to say.

#include <cstddef>

#include <wx/string.h>

// A field of a keyboard PIN dialog takes at most this many characters.
inline constexpr int kPinFieldMaxLength = 64;

// A PUK has eight digits; a shorter entry cannot be one.
inline constexpr std::size_t kMinimumPukLength = 8;

// PIN1 has at least four digits, the signature PIN (PIN2) at least six.
std::size_t MinimumPinLength(bool isPin2);

// True when the first field (current PIN or PUK) is long enough, the new PIN is long enough
// and its confirmation repeats it exactly. Lengths are counted in characters.
bool PinEntryAcceptable(const wxString& first, std::size_t firstMinimum, const wxString& newPin,
                        const wxString& confirmation, std::size_t newPinMinimum);
