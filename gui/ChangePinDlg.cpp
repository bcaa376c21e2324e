#include "gui/ChangePinDlg.h"

ChangePinDlg::ChangePinDlg(wxWindow* parent, wxWindowID id, const wxString& title,
                           const wxPoint& pos, const wxSize& size, long style)
    : KeyboardPinDlg(parent, id, title, pos, size, style, wxDefaultSize,
                     {.first = _("Current PIN1 : "),
                      .newPin = _("New PIN1 : "),
                      .confirmation = _("Confirm New PIN1 : "),
                      // TRANSLATORS: %s is the PIN's name (PIN1 or PIN2), %d a count.
                      .tries = _("%s Tries Left = %d")})
{}
