#pragma once

// The pinpad PIN check dialog's layout, in its PIN1 wording.

#include "gui/PinPadDlg.h"

class CheckPinPadDlg : public PinPadDlg
{
public:
    // Title bar only: no system menu and no close box, as nothing but the reader ends it.
    CheckPinPadDlg(wxWindow* parent, wxWindowID id = wxID_ANY,
                   const wxString& title = _("Check PIN1"), const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxSize(455, 132), long style = wxCAPTION);
};
