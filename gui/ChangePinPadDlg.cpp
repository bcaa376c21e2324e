/*
 * Words the pinpad dialog for changing PIN1: three entries in typing order, and a tries text
 * passed on with its %s and %d still unfilled.
 */
#include "gui/ChangePinPadDlg.h"

ChangePinPadDlg::ChangePinPadDlg(wxWindow* parent, wxWindowID id, const wxString& title,
                                 const wxPoint& pos, const wxSize& size, long style)
    : PinPadDlg(parent, id, title, pos, size, style,
                _("On the card reader's keypad, type:\n"
                  "1. your current PIN1\n"
                  "2. the new PIN1\n"
                  "3. the new PIN1 once more\n"
                  "Press the reader's OK key after each."),
                _("%s Tries Left = %d"))
{}
