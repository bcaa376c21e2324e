/*
 * Hands PinPadDlg the PIN1 prompt and the pattern for the tries left, adding no behaviour of its
 * own.
 */
#include "gui/ChangePinPadDlg.h"

ChangePinPadDlg::ChangePinPadDlg(wxWindow* parent, wxWindowID id, const wxString& title,
                                 const wxPoint& pos, const wxSize& size, long style)
    : PinPadDlg(parent, id, title, pos, size, style,
                _("Please type the current PIN1 and the new PIN1 twice using the pinpad"),
                _("%s Tries Left = %d"))
{}
