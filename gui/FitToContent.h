#pragma once

#include <wx/toplevel.h>

// How a window's size may change once it holds its content.
enum class Resizing
{
    ByHolder, // the holder may make it larger
    Fixed,    // nobody may: its smallest and largest sizes are the same
};

// Keeps the window's client area at least as large as its sizer needs, now and whenever the
// window is shown or resized: GTK's own title bar drawn inside the window (Wayland), large
// text or a longer translation take room that the sizes given in the code do not foresee. A
// window whose content fits keeps the size it has.
void KeepContentInside(wxTopLevelWindow& window, Resizing resizing);
