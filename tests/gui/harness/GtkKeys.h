#pragma once

// The keyboard as GTK meets it: key presses delivered to a top-level window the way the X
// server's events arrive, so that GTK's own handling runs (the focus chain for Tab, the
// default button for Return, mnemonics for Alt and a letter, a menu's letters), and wx's
// handlers on the way. DialogInput.h sends wx events instead, which skips GTK's part.

#include <string>
#include <vector>

#include <gdk/gdk.h>

class wxWindow;

// Presses and releases the key (a GDK key value such as GDK_KEY_Tab) with the modifiers held,
// in the top-level window of the control given. GTK hands it to whatever holds the keyboard
// there: the focused control, or an open menu, which holds the keyboard while it is open.
void PressGtkKey(wxWindow& window, guint key, GdkModifierType modifiers = GdkModifierType(0));
// Presses the key only. A box that a key press opens is in front when the holder lets the key
// go, so the window behind never sees the release.
void PressGtkKeyDown(wxWindow& window, guint key, GdkModifierType modifiers = GdkModifierType(0));

// The control of the top-level window that holds GTK's keyboard focus, or null.
wxWindow* FocusedControl(wxWindow& topLevel);

// What a screen reader says for a control that takes the focus: its accessible name; for a
// notebook, whose tabs take the focus, "tab " and the selected page's title.
std::string FocusStopName(wxWindow& control);

// The controls Tab visits, from the one focused now, as FocusStopName gives them, until the
// focus comes back to where it began (or stops moving, or visits more than the limit).
std::vector<std::string> TabStops(wxWindow& topLevel, std::size_t limit = 40);
