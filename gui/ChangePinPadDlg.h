#pragma once

// The pinpad PIN change dialog's layout, in its PIN1 wording.

#include "gui/PinPadDlg.h"

class ChangePinPadDlg : public PinPadDlg
{
public:
    // Title bar only: no system menu and no close box, as nothing but the reader ends it.
    ChangePinPadDlg(wxWindow* parent, wxWindowID id = wxID_ANY,
                    const wxString& title = _("Change PIN1"),
                    const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(455, 132),
                    long style = wxCAPTION);
};
