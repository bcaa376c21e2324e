/*
 * Backs the toolkit's digit filter with a check of the whole text.
 */
#include "gui/DigitsOnlyValidator.h"

#include <algorithm>

#include <wx/intl.h>

DigitsOnlyValidator::DigitsOnlyValidator() : wxTextValidator(wxFILTER_DIGITS) {}

wxObject* DigitsOnlyValidator::Clone() const
{
    // Controls keep a clone, so it must retain this class's IsValid.
    return new DigitsOnlyValidator(*this);
}

wxString DigitsOnlyValidator::IsValid(const wxString& text) const
{
    // Only the ASCII digits: the card receives one byte per digit.
    const bool digitsOnly = std::all_of(text.begin(), text.end(),
                                        [](const wxUniChar c) { return c >= '0' && c <= '9'; });
    // Empty text passes too: all_of is true for an empty range.
    if (digitsOnly)
        return wxString();
    return _("Only digits are allowed in this field.");
}
