/*
 * Prepares, checks, copies out and wipes the PIN text of three fields. The functions keep no state
 * of their own: the text lives in the fields and in the two strings the caller passes. What
 * KeepKeyboardPinEntry copies stays in those strings until it is called again or
 * WipeKeyboardPinEntry clears them.
 */
#include "gui/KeyboardPinEntry.h"

#include "gui/DigitsOnlyValidator.h"
#include "gui/PinEntryRule.h"
#include "gui/WipeString.h"
#include "gui/images/Images.h"

void PrepareKeyboardPinEntry(const KeyboardPinFields& fields, wxButton& ok, wxButton& cancel)
{
    ok.Disable();
    ok.SetDefault();
    ok.SetBitmap(GetOkButtonBundle(), wxLEFT);
    cancel.SetBitmap(GetCancelButtonBundle(), wxLEFT);
    // SetValidator stores a clone, so a temporary is enough.
    for (wxTextCtrl* field : {&fields.first, &fields.newPin, &fields.confirmation})
        field->SetValidator(DigitsOnlyValidator());
    fields.first.SetFocus();
}

bool KeyboardPinEntryAcceptable(const KeyboardPinFields& fields, std::size_t firstMinimum,
                                std::size_t newPinMinimum)
{
    wxString first = fields.first.GetValue();
    wxString newPin = fields.newPin.GetValue();
    wxString confirmation = fields.confirmation.GetValue();
    const bool acceptable =
        PinEntryAcceptable(first, firstMinimum, newPin, confirmation, newPinMinimum);
    // The verdict is already stored, so these copies are wiped whether or not the entry was
    // acceptable.
    for (wxString* copy : {&first, &newPin, &confirmation})
        WipeString(*copy);
    return acceptable;
}

void KeepKeyboardPinEntry(const KeyboardPinFields& fields, wxString& first, wxString& newPin)
{
    WipeString(first);
    WipeString(newPin);
    first = fields.first.GetValue();
    newPin = fields.newPin.GetValue();
}

void WipeKeyboardPinEntry(const KeyboardPinFields& fields, wxString& first, wxString& newPin)
{
    WipeString(first);
    WipeString(newPin);
    // GTK overwrites an entry's text when it deletes it; ChangeValue sends no text event.
    for (wxTextCtrl* field : {&fields.first, &fields.newPin, &fields.confirmation})
        field->ChangeValue(wxEmptyString);
}
