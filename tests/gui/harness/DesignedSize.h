#pragma once

// A window's size as it was designed, and how far the toolkit, the theme and the holder's text
// size may take it from there: a window keeps its designed size wherever its content fits in
// it, and is larger only where the content does not fit, then just as large as the content
// needs. Nothing of the content is ever cut off.

#include <gtest/gtest.h>

#include <wx/gdicmn.h>
#include <wx/toplevel.h>

struct DesignedSize
{
    wxSize size;
    wxSize minimum = wxDefaultSize; // wxDefaultSize: no smallest size
    wxSize maximum = wxDefaultSize; // wxDefaultSize: no largest size
};

// Succeeds when, in each direction, the window's size and its smallest and largest sizes are
// the designed ones, or larger where the content at the designed value would not fit, and
// then exactly what the content needs (the sizer's smallest size and the room the frame takes
// around the client area); and when every control lies wholly inside its parent and is at
// least its smallest size (a label at least as large as its text).
testing::AssertionResult HasItsDesignedSizeUnlessTheContentNeedsMore(wxTopLevelWindow& window,
                                                                     const DesignedSize& designed);

// What the window's content needs: the room the frame takes around the client area (menu bar,
// status bar, title bar drawn inside) and the smallest size of the window's sizer.
wxSize SizeTheContentNeeds(wxTopLevelWindow& window);
