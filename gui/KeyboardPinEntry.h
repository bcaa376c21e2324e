#pragma once

// What the two keyboard PIN dialogs do alike with their three fields: make them ready for a
// secret, tell whether the entry may be confirmed, and leave nothing of it behind.

#include <cstddef>

#include <wx/button.h>
#include <wx/textctrl.h>

struct KeyboardPinFields
{
    wxTextCtrl& first; // the current PIN or the PUK
    wxTextCtrl& newPin;
    wxTextCtrl& confirmation;
};

// Digits only in every field; OK disabled until the entry is acceptable, and the default
// button; the OK and Cancel images on their buttons; the keyboard focus in the first field.
void PrepareKeyboardPinEntry(const KeyboardPinFields& fields, wxButton& ok, wxButton& cancel);

// Whether the fields hold what PinEntryAcceptable asks for.
bool KeyboardPinEntryAcceptable(const KeyboardPinFields& fields, std::size_t firstMinimum,
                                std::size_t newPinMinimum);

// Copies the first field and the new PIN into the dialog's strings, wiping what they held
// before (an earlier OK that the validator refused).
void KeepKeyboardPinEntry(const KeyboardPinFields& fields, wxString& first, wxString& newPin);

// Wipes the dialog's strings and empties the fields, which makes the toolkit overwrite the
// text it holds.
void WipeKeyboardPinEntry(const KeyboardPinFields& fields, wxString& first, wxString& newPin);
