/*
 * Computes window positions within a display's usable area and applies them. The two functions
 * returning a point do the arithmetic for both axes; the other two look up the display and move
 * the window.
 */
#include "gui/WindowPlacement.h"

#include <wx/display.h>

namespace {

// The window's start along one direction of the area.
int KeepTheStart(int placed, int window, int areaStart, int area)
{
    return window > area ? areaStart : placed;
}

} // namespace

wxPoint KeepTheStartInClientArea(const wxRect& placed, const wxRect& clientArea)
{
    return {KeepTheStart(placed.x, placed.width, clientArea.x, clientArea.width),
            KeepTheStart(placed.y, placed.height, clientArea.y, clientArea.height)};
}

wxPoint PlaceInClientArea(const wxSize& window, const wxRect& clientArea)
{
    // A window 1000 wide centred in an area 800 wide starting at 0 lands at -100; the next step
    // moves it to 0.
    const wxRect centred = wxRect(window).CentreIn(clientArea);
    return KeepTheStartInClientArea(centred, clientArea);
}

void PlaceOnItsDisplay(wxTopLevelWindow& window)
{
    const wxDisplay display(&window);
    window.Move(PlaceInClientArea(window.GetSize(), display.GetClientArea()));
}

void CentreOverParent(wxTopLevelWindow& dialog)
{
    dialog.Centre(wxBOTH);
    // Looked up after centring, which may have moved the dialog to another display.
    const wxDisplay display(&dialog);
    dialog.Move(KeepTheStartInClientArea(dialog.GetRect(), display.GetClientArea()));
}
