#include "gui/DialogRole.h"

#include <gtk/gtk.h>

namespace {

void SetDialogRole(wxDialog& dialog)
{
    if (AtkObject* accessible = gtk_widget_get_accessible(dialog.GetHandle()))
        atk_object_set_role(accessible, ATK_ROLE_DIALOG);
}

} // namespace

void AnnounceAsDialog(wxDialog& dialog)
{
    SetDialogRole(dialog);
    // GTK gives the window its frame role again when it maps the window the first time.
    dialog.Bind(wxEVT_SHOW, [&dialog](wxShowEvent& event) {
        event.Skip();
        if (event.IsShown())
            SetDialogRole(dialog);
    });
}
