#include "GtkPointer.h"

#include "GtkEvents.h"

#include <stdexcept>
#include <string>

#include <gtk/gtk.h>

#include <wx/notebook.h>

namespace {

GdkDevice* Pointer()
{
    return gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
}

// GTK's notebook takes clicks on its tabs through an input-only window of its own, a child
// of the window it draws in.
GdkWindow* TabEventWindow(GtkWidget* notebook)
{
    for (GList* child = gdk_window_peek_children(gtk_widget_get_window(notebook)); child;
         child = child->next) {
        auto* window = static_cast<GdkWindow*>(child->data);
        gpointer owner = nullptr;
        gdk_window_get_user_data(window, &owner);
        if (owner == notebook && gdk_window_is_input_only(window))
            return window;
    }
    return nullptr;
}

void SendButtonEvent(GdkWindow* window, GdkEventType type, double x, double y)
{
    GdkEvent* event = NewGtkEvent(type, window);
    event->button.x = x;
    event->button.y = y;
    event->button.button = GDK_BUTTON_PRIMARY;
    DeliverGtkEvent(event, Pointer());
}

} // namespace

void ClickNotebookTab(wxNotebook& notebook, int page)
{
    FinishPendingGtkWork();
    GtkWidget* widget = notebook.GetHandle();
    GtkWidget* tab =
        gtk_notebook_get_tab_label(GTK_NOTEBOOK(widget), notebook.GetPage(page)->GetHandle());
    GdkWindow* target = TabEventWindow(widget);
    if (!tab || !target || !gtk_widget_get_mapped(tab))
        throw std::runtime_error("the tab of page " + std::to_string(page) +
                                 " is not on the screen");

    // The tab's place is given in the coordinates of the window the notebook draws in; the
    // event's, in those of the input window.
    GtkAllocation place;
    gtk_widget_get_allocation(tab, &place);
    int left = 0;
    int top = 0;
    gdk_window_get_position(target, &left, &top);
    const double x = place.x + place.width / 2.0 - left;
    const double y = place.y + place.height / 2.0 - top;

    SendButtonEvent(target, GDK_BUTTON_PRESS, x, y);
    SendButtonEvent(target, GDK_BUTTON_RELEASE, x, y);
    FinishPendingGtkWork();
}
