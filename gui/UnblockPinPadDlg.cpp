/*
 * Hands the PIN1 wording to PinPadDlg, whose tries label at first shows the text with its %d
 * unfilled.
 */
#include "gui/UnblockPinPadDlg.h"

UnblockPinPadDlg::UnblockPinPadDlg(wxWindow* parent, wxWindowID id, const wxString& title,
                                   const wxPoint& pos, const wxSize& size, long style)
    : PinPadDlg(parent, id, title, pos, size, style,
                _("Please type the PUK and the new PIN1 twice using the pinpad"),
                _("PUK Tries Left = %d"))
{}
