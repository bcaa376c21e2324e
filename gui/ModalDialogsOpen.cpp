#include "gui/ModalDialogsOpen.h"

#include <utility>

#include <gtk/gtk.h>

#include <wx/defs.h>

ModalDialogsOpen::ModalDialogsOpen(std::function<void()> closed) : m_closed(std::move(closed))
{
    Register();
}

ModalDialogsOpen::~ModalDialogsOpen()
{
    Unregister();
}

bool ModalDialogsOpen::Any()
{
    // The toolkit's dialogs, its message boxes and the file choosers are all GTK windows made
    // modal while they are shown.
    GList* windows = gtk_window_list_toplevels();
    bool open = false;
    for (GList* each = windows; each != nullptr && !open; each = each->next) {
        GtkWindow* window = GTK_WINDOW(each->data);
        open = gtk_window_get_modal(window) && gtk_widget_get_visible(GTK_WIDGET(window));
    }
    g_list_free(windows);
    return open;
}

int ModalDialogsOpen::Enter(wxDialog*)
{
    return wxID_NONE;
}

void ModalDialogsOpen::Exit(wxDialog*)
{
    m_closed();
}
