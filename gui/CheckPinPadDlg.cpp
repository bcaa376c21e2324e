/*
 * Words the pinpad dialog for checking PIN1, warning that a wrong one costs a try; the tries text
 * goes on with its placeholders unfilled.
 */
#include "gui/CheckPinPadDlg.h"

CheckPinPadDlg::CheckPinPadDlg(wxWindow* parent, wxWindowID id, const wxString& title,
                               const wxPoint& pos, const wxSize& size, long style)
    : PinPadDlg(parent, id, title, pos, size, style,
                _("On the card reader's keypad, type your PIN1\n"
                  "and press the reader's OK key.\n"
                  "Nothing on the card changes, but a wrong PIN1\n"
                  "uses up one of its tries."),
                _("%s Tries Left = %d"))
{}
