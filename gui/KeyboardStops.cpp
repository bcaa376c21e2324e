/*
 * Walks a window's children recursively and turns off keyboard focus for panels and for the
 * buttons inside read-only combo boxes. The buttons are inner GTK widgets, so they are reached
 * through GTK.
 */
#include "gui/KeyboardStops.h"

#include <gtk/gtk.h>

#include <wx/combobox.h>
#include <wx/panel.h>

namespace {

void TakeButtonsOutOfTabOrder(GtkWidget* widget, gpointer)
{
    if (GTK_IS_BUTTON(widget))
        gtk_widget_set_can_focus(widget, FALSE);
    else if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), TakeButtonsOutOfTabOrder, nullptr);
}

} // namespace

void LeaveDecorationOutOfTabOrder(wxWindow& window)
{
    for (wxWindow* child : window.GetChildren()) {
        // A child dialog or frame has a Tab order of its own.
        if (child->IsTopLevel())
            continue;
        if (dynamic_cast<wxPanel*>(child))
            child->SetCanFocus(false);
        if (auto* list = dynamic_cast<wxComboBox*>(child)) {
            if (list->HasFlag(wxCB_READONLY))
                gtk_container_forall(GTK_CONTAINER(list->GetHandle()), TakeButtonsOutOfTabOrder,
                                     nullptr);
            continue;
        }
        LeaveDecorationOutOfTabOrder(*child);
    }
}
