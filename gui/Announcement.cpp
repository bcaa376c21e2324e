#include "gui/Announcement.h"

#include <atk/atk.h>
#include <gtk/gtk.h>

#include <wx/string.h>
#include <wx/window.h>

void AnnounceToAssistiveTechnologies(wxWindow& source, const wxString& words)
{
    AtkObject* accessible = gtk_widget_get_accessible(source.GetHandle());
    if (!accessible || words.empty())
        return;
        // ATK 2.46 (Debian 12) has the "announcement" signal; 2.50 put "notification" in its place,
        // which says how urgent the words are. The accessibility bus makes the same event of
        // either, so only one is sent: with both, a screen reader would say the words twice.
#if ATK_CHECK_VERSION(2, 50, 0)
    g_signal_emit_by_name(accessible, "notification", words.utf8_str().data(), ATK_LIVE_POLITE);
#else
    g_signal_emit_by_name(accessible, "announcement", words.utf8_str().data());
#endif
}
