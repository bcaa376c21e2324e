#include "GtkEvents.h"

#include <gtk/gtk.h>

#include <wx/app.h>

GdkEvent* NewGtkEvent(GdkEventType type, GdkWindow* window)
{
    GdkEvent* event = gdk_event_new(type);
    // gdk_event_free drops a reference to the window, so the event must hold one of its own.
    event->any.window = GDK_WINDOW(g_object_ref(window));
    event->any.send_event = TRUE;
    return event;
}

void DeliverGtkEvent(GdkEvent* event, GdkDevice* device)
{
    gdk_event_set_device(event, device);
    gtk_main_do_event(event);
    gdk_event_free(event);
}

void FinishPendingGtkWork()
{
    // Events run by wx can queue new GTK work, hence several rounds; the fixed number keeps this
    // from looping forever.
    for (int round = 0; round < 3; ++round) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        wxTheApp->ProcessPendingEvents();
    }
}

bool RunTheMainLoopUntil(const std::function<bool()>& reached, std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    // A loop with nothing due would sleep until its next timer; this one wakes it to look at
    // the state and at the clock.
    const guint wake = g_timeout_add(
        20, [](gpointer) { return gboolean(G_SOURCE_CONTINUE); }, nullptr);
    bool done = reached();
    while (!done && std::chrono::steady_clock::now() < deadline) {
        g_main_context_iteration(nullptr, TRUE);
        wxTheApp->ProcessPendingEvents();
        done = reached();
    }
    g_source_remove(wake);
    return done;
}
