#pragma once

#include <wx/gdicmn.h>
#include <wx/toplevel.h>

// Where a window of the size goes in a display's client area (the display less the panels and
// docks the desktop keeps there): centred, except in a direction in which the window is larger
// than the area. There it starts where the area starts, so that its title bar, by which the
// holder moves it, and the top and the start of its content stay on the screen; centring would
// cut them off as much as the end.
wxPoint PlaceInClientArea(const wxSize& window, const wxRect& clientArea);

// Moves the window there in the client area of the display that holds it. The window should
// have the size it is shown with.
void PlaceOnItsDisplay(wxTopLevelWindow& window);
