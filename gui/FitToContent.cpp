#include "gui/FitToContent.h"

#include <wx/sizer.h>

namespace {

// Raises the window's smallest size to its decoration and what its sizer needs, and grows
// the window to it; false when nothing lacks, or when the smallest size already asks for it
// and the display refused (a window larger than the screen), so that size events do not chase
// a size they cannot get.
bool GrowToContent(wxTopLevelWindow& window, Resizing resizing)
{
    wxSizer* sizer = window.GetSizer();
    if (sizer == nullptr)
        return false;
    const wxSize needed = sizer->GetMinSize();
    const wxSize client = window.GetClientSize();
    if (client.x >= needed.x && client.y >= needed.y)
        return false;

    // The decoration is known for sure only once the window is on screen: GTK draws its own
    // title bar inside the window on Wayland.
    const wxSize decoration = window.GetSize() - client;
    const wxSize oldMinimum = window.GetMinSize();
    wxSize minimum = oldMinimum;
    minimum.IncTo(decoration + needed);
    if (minimum == oldMinimum)
        return false;
    wxSize maximum = window.GetMaxSize();
    if (resizing == Resizing::Fixed)
        maximum = minimum;
    else if (maximum != wxDefaultSize)
        maximum.IncTo(minimum);
    window.SetSizeHints(minimum, maximum);
    wxSize size = window.GetSize();
    size.IncTo(minimum);
    window.SetSize(size);
    window.Layout();
    return true;
}

} // namespace

void KeepContentInside(wxTopLevelWindow& window, Resizing resizing)
{
    GrowToContent(window, resizing);
    // Once on screen the window knows the room its decoration takes; the check waits until
    // the toolkit has finished the change at hand.
    const auto checkLater = [&window, resizing](wxEvent& event) {
        event.Skip();
        window.CallAfter([&window, resizing] { GrowToContent(window, resizing); });
    };
    window.Bind(wxEVT_SHOW, checkLater);
    window.Bind(wxEVT_SIZE, checkLater);
}
