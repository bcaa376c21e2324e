#include "gui/WindowPlacement.h"

#include <wx/display.h>

namespace {

// The window's start along one direction of the area.
int PlaceAlong(int window, int areaStart, int area)
{
    if (window > area)
        return areaStart;
    return areaStart + (area - window) / 2;
}

} // namespace

wxPoint PlaceInClientArea(const wxSize& window, const wxRect& clientArea)
{
    return {PlaceAlong(window.x, clientArea.x, clientArea.width),
            PlaceAlong(window.y, clientArea.y, clientArea.height)};
}

void PlaceOnItsDisplay(wxTopLevelWindow& window)
{
    const wxDisplay display(&window);
    window.Move(PlaceInClientArea(window.GetSize(), display.GetClientArea()));
}
