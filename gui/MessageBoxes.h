#pragma once

#include <wx/string.h>

class wxWindow;

// The program's modal message boxes over a parent window: the message is shown as given, the
// caption ("Error", "Warning", "Information") in the display language. While a box waits
// for the holder, the busy cursor is off.
void ShowErrorBox(wxWindow* parent, const wxString& message);
void ShowWarningBox(wxWindow* parent, const wxString& message);
void ShowInformationBox(wxWindow* parent, const wxString& message);
// The error box with Yes and No; true for Yes.
bool AskErrorQuestionBox(wxWindow* parent, const wxString& message);
