/*
 * Judges typed entries by length and equality alone: with minimums 4 and 6, "1234", "123456" and
 * "123456" pass.
 */
#include "gui/PinEntryRule.h"

std::size_t MinimumPinLength(bool isPin2)
{
    return isPin2 ? 6 : 4;
}

bool PinEntryAcceptable(const wxString& first, std::size_t firstMinimum, const wxString& newPin,
                        const wxString& confirmation, std::size_t newPinMinimum)
{
    return first.length() >= firstMinimum && newPin.length() >= newPinMinimum &&
           confirmation == newPin;
}
