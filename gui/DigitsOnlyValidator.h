#pragma once

#include <wx/valtext.h>

// The filter of a field that holds a PIN or the PUK: a key other than a digit is refused with
// the bell, and at OK a field holding anything else (pasted text) is refused with a warning.
// The toolkit's own warning quotes the field's content, which would show the secret in clear,
// so this one says what is wrong in the program's words and never repeats the content.
class DigitsOnlyValidator : public wxTextValidator
{
public:
    DigitsOnlyValidator();

    wxObject* Clone() const override;
    // Empty when the text is acceptable, otherwise the warning to show.
    wxString IsValid(const wxString& text) const override;
};
