#include "gui/PinField.h"

#include "gui/PinEntryRule.h"

wxTextCtrl* MakePinField(wxWindow* dialog)
{
    auto* field = new wxTextCtrl(dialog, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                 wxTE_PASSWORD);
    field->SetMaxLength(kPinFieldMaxLength);
    // Room for a PUK's eight digits as GTK masks them, in the field's own font, and for the
    // insertion point after them, which GTK draws up to two pixels wide. The toolkit's width
    // is fixed in pixels: with large text it held three digits and scrolled the rest away,
    // while the labels beside it grew.
    const int masked = field->GetTextExtent(wxString(wxUniChar(0x25CF), 8)).x;
    field->SetMinSize(wxSize(field->GetSizeFromTextSize(masked + 2).x, -1));
    return field;
}
