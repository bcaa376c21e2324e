#include "gui/FitToContent.h"

#include <algorithm>

#include <wx/sizer.h>

namespace {

// Grows the window by what its client area lacks; false when nothing lacks, or when the
// smallest size already asks for that growth and the display refused it (a window larger
// than the screen), so that size events do not chase a size they cannot get.
bool GrowToContent(wxTopLevelWindow& window, Resizing resizing)
{
    wxSizer* sizer = window.GetSizer();
    if (sizer == nullptr)
        return false;
    const wxSize needed = sizer->GetMinSize();
    const wxSize client = window.GetClientSize();
    const wxSize lacking(std::max(0, needed.x - client.x), std::max(0, needed.y - client.y));
    if (lacking.x == 0 && lacking.y == 0)
        return false;

    wxSize size = window.GetSize();
    size.IncBy(lacking);
    const wxSize oldMinimum = window.GetMinSize();
    wxSize minimum = oldMinimum;
    minimum.IncTo(size);
    if (minimum == oldMinimum)
        return false;
    wxSize maximum = window.GetMaxSize();
    if (resizing == Resizing::Fixed)
        maximum = minimum;
    else if (maximum != wxDefaultSize)
        maximum.IncTo(minimum);
    window.SetSizeHints(minimum, maximum);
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
