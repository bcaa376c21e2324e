#include "GtkKeys.h"

#include "GtkEvents.h"

#include <gtk/gtk.h>

#include <wx/notebook.h>
#include <wx/window.h>

namespace {

GdkDevice* Keyboard()
{
    return gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default()));
}

guint16 HardwareKeycode(guint key)
{
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    guint16 code = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()),
                                          key, &keys, &count) &&
        count > 0)
        code = static_cast<guint16>(keys[0].keycode);
    g_free(keys);
    return code;
}

void SendKeyEvent(GdkWindow* window, GdkEventType type, guint key, GdkModifierType modifiers)
{
    GdkEvent* event = NewGtkEvent(type, window);
    event->key.state = modifiers;
    event->key.keyval = key;
    event->key.hardware_keycode = HardwareKeycode(key);
    DeliverGtkEvent(event, Keyboard());
}

bool Contains(GtkWidget* outer, GtkWidget* inner)
{
    return inner == outer || gtk_widget_is_ancestor(inner, outer);
}

// The innermost window of the tree that holds the GTK widget.
wxWindow* OwnerOf(wxWindow& window, GtkWidget* widget)
{
    for (wxWindow* child : window.GetChildren()) {
        if (child->IsTopLevel() || !child->GetHandle())
            continue;
        if (Contains(child->GetHandle(), widget)) {
            wxWindow* inner = OwnerOf(*child, widget);
            return inner ? inner : child;
        }
    }
    return nullptr;
}

// Makes the window the active one, as the X server's focus does for the window a user types
// into. Other programs on the test display (the end-to-end tests) take the X focus when their
// windows open; an inactive window would not tell wx where its focus goes, and wx would put
// it back on a stale control when the window is active again.
void Activate(GdkWindow* window)
{
    GdkEvent* event = NewGtkEvent(GDK_FOCUS_CHANGE, window);
    event->focus_change.in = TRUE;
    DeliverGtkEvent(event, Keyboard());
}

GdkWindow* TopLevelGdkWindow(wxWindow& window)
{
    return gtk_widget_get_window(wxGetTopLevelParent(&window)->GetHandle());
}

} // namespace

void PressGtkKeyDown(wxWindow& window, guint key, GdkModifierType modifiers)
{
    FinishPendingGtkWork();
    GdkWindow* target = TopLevelGdkWindow(window);
    Activate(target);
    SendKeyEvent(target, GDK_KEY_PRESS, key, modifiers);
    FinishPendingGtkWork();
}

void PressGtkKey(wxWindow& window, guint key, GdkModifierType modifiers)
{
    PressGtkKeyDown(window, key, modifiers);
    SendKeyEvent(TopLevelGdkWindow(window), GDK_KEY_RELEASE, key, modifiers);
    FinishPendingGtkWork();
}

wxWindow* FocusedControl(wxWindow& topLevel)
{
    FinishPendingGtkWork();
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(topLevel.GetHandle()));
    return focus ? OwnerOf(topLevel, focus) : nullptr;
}

std::string FocusStopName(wxWindow& control)
{
    if (auto* notebook = dynamic_cast<wxNotebook*>(&control)) {
        const int page = notebook->GetSelection();
        return "tab " + (page >= 0 ? notebook->GetPageText(page).utf8_string() : std::string());
    }
    const char* name = atk_object_get_name(gtk_widget_get_accessible(control.GetHandle()));
    return name ? name : "";
}

std::vector<std::string> TabStops(wxWindow& topLevel, std::size_t limit)
{
    FinishPendingGtkWork();
    std::vector<std::string> stops;
    GtkWindow* window = GTK_WINDOW(topLevel.GetHandle());
    GtkWidget* first = gtk_window_get_focus(window);
    GtkWidget* current = first;
    while (current && stops.size() < limit) {
        wxWindow* control = OwnerOf(topLevel, current);
        stops.push_back(control ? FocusStopName(*control) : G_OBJECT_TYPE_NAME(current));
        PressGtkKey(topLevel, GDK_KEY_Tab);
        GtkWidget* next = gtk_window_get_focus(window);
        if (next == first || next == current)
            break;
        current = next;
    }
    return stops;
}
