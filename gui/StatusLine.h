#pragma once

#include <wx/stattext.h>

// Puts a line of state on a certificate page. A line that warns is drawn bold in a red that
// reads on the page's background in light and dark themes; its words warn too, for whoever
// does not see the colour. Screen readers read the line's words as its name.
void ShowStatusLine(wxStaticText& line, const wxString& text, bool warns);

// The red of a warning line on this background.
wxColour WarningColourOn(const wxColour& background);
