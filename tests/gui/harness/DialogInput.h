#pragma once

// A user's keyboard and mouse on the controls of a window, through the events the toolkit
// sends for them: key presses pass the window's key hook, the control's handlers and its
// validator (a digits-only field refuses a letter itself); a button click reaches the
// button's handlers and then the dialog's own OK or Cancel processing.

#include <vector>

#include <wx/button.h>
#include <wx/string.h>
#include <wx/textctrl.h>

// The text fields inside the window, in the order they were created, which is the order
// the Tab key visits them.
std::vector<wxTextCtrl*> TextFields(wxWindow& window);

// The button with a standard identifier (wxID_OK, wxID_CANCEL) inside the window, or null.
wxButton* StandardButton(wxWindow& window, int id);

// Types the characters into the field one key at a time. A key that no handler takes is
// inserted at the insertion point, as GTK inserts it, within the field's length limit.
void TypeKeys(wxTextCtrl& field, const wxString& keys);

// Backspace in the field: erases the selection, or the character before the insertion point.
void PressBackspace(wxTextCtrl& field);

// Escape with the keyboard focus in the control: a dialog takes it as Cancel.
void PressEscape(wxWindow& focus);

// Clicks the button. A disabled button cannot be clicked: that fails the test.
void PressButton(wxButton& button);
