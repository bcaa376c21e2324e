/*
 * Alternates GTK's main context with wx's posted events, since either can queue work for the
 * other.
 */
#include "GtkPendingWork.h"

#include <glib.h>

#include <wx/app.h>

void FinishPendingGtkWork()
{
    for (int round = 0; round < 3; ++round) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        wxTheApp->ProcessPendingEvents();
    }
}
