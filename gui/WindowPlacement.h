#pragma once

#include <wx/gdicmn.h>
#include <wx/toplevel.h>

// Where a window goes in a display's client area (the display less the panels and docks the
// desktop keeps there). In a direction in which the window is larger than the area it starts
// where the area starts, so that its title bar, by which the holder moves it, and the top and
// the start of its content stay on the screen: centring would cut them off as much as the end,
// and wxWidgets' centring keeps the end on the screen instead.

// A window of the size, centred in the area but for that.
wxPoint PlaceInClientArea(const wxSize& window, const wxRect& clientArea);

// A window already placed (a dialog centred over its parent) stays where it is in a direction
// in which it fits the area.
wxPoint KeepTheStartInClientArea(const wxRect& placed, const wxRect& clientArea);

// The main window, placed so on the display that holds it; the window should have the size it
// is shown with.
void PlaceOnItsDisplay(wxTopLevelWindow& window);

// A dialog, centred over its parent and kept so on the display that holds it.
void CentreOverParent(wxTopLevelWindow& dialog);
