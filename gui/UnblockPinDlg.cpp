/*
 * Supplies only the PIN1 wording and sizes to KeyboardPinDlg. The tries text is handed on with its
 * %d still in place, not yet a count.
 */
#include "gui/UnblockPinDlg.h"

UnblockPinDlg::UnblockPinDlg(wxWindow* parent, wxWindowID id, const wxString& title,
                             const wxPoint& pos, const wxSize& size, long style)
    : KeyboardPinDlg(parent, id, title, pos, size, style, wxSize(346, 210),
                     {.first = _("PUK : "),
                      .newPin = _("New PIN1 : "),
                      .confirmation = _("Confirm New PIN1 : "),
                      // TRANSLATORS: %d is a count.
                      .tries = _("PUK Tries Left = %d")})
{}
