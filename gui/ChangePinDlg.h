#pragma once

#include "gui/KeyboardPinDlg.h"

// The keyboard PIN change dialog's layout, worded for PIN1: current PIN, new PIN and its
// confirmation.
class ChangePinDlg : public KeyboardPinDlg
{
public:
    ChangePinDlg(wxWindow* parent, wxWindowID id = wxID_ANY,
                 const wxString& title = _("Change PIN1"), const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxSize(346, 207), long style = wxDEFAULT_DIALOG_STYLE);
};
