#include "gui/StatusLine.h"

#include <wx/window.h>

#include "gui/ReadableColours.h"

wxColour WarningColourOn(const wxColour& background)
{
    return ReadableOn(wxColour(176, 0, 32), background);
}

void ShowStatusLine(wxStaticText& line, const wxString& text, bool warns)
{
    wxFont font = line.GetParent()->GetFont();
    // The theme's colour for enabled text: a page is disabled until a card is read.
    wxColour colour = wxStaticText::GetClassDefaultAttributes().colFg;
    if (warns) {
        font.SetWeight(wxFONTWEIGHT_BOLD);
        colour = WarningColourOn(line.GetParent()->GetBackgroundColour());
    }
    line.SetFont(font);
    line.SetForegroundColour(colour);
    line.SetLabel(text);
    // GTK measures the new words only once the line is drawn; the sizer needs them now.
    // An empty line keeps its height, so the page does not move when it fills.
    const wxSize extent = line.GetTextExtent(text.empty() ? wxString("Ag") : text);
    line.SetMinSize(wxSize(text.empty() ? 0 : extent.x, extent.y));
    line.GetParent()->Layout();
}
