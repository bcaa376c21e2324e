#pragma once

#include <wx/dialog.h>

// GTK announces every top-level window that is not its own dialog class as a frame; a screen
// reader then reads the program's dialogs as further main windows. This one is announced as
// the dialog it is.
void AnnounceAsDialog(wxDialog& dialog);
