#pragma once

#include "gui/KeyboardPinDlg.h"

// The keyboard PIN unblock dialog's layout, worded for PIN1: the PUK, the new PIN and its
// confirmation.
class UnblockPinDlg : public KeyboardPinDlg
{
public:
    UnblockPinDlg(wxWindow* parent, wxWindowID id = wxID_ANY,
                  const wxString& title = _("Unblock PIN1"), const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxSize(346, 210), long style = wxDEFAULT_DIALOG_STYLE);
};
