#include "GtkEvents.h"

#include <gtk/gtk.h>

#include <wx/app.h>

void DeliverGtkEvent(GdkEvent* event, GdkDevice* device)
{
    gdk_event_set_device(event, device);
    gtk_main_do_event(event);
    gdk_event_free(event);
}

void FinishPendingGtkWork()
{
    for (int round = 0; round < 3; ++round) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        wxTheApp->ProcessPendingEvents();
    }
}
