#pragma once

#include "gui/CheckPinPadDlg.h"
#include "gui/PinPadOperation.h"
#include "pin/KeypadCall.h"

// The PIN check on a pinpad reader: tells the holder to type the PIN on the reader while the
// reader collects it for a login. GetResult gives the module's return value unchanged: that
// of the login. Only that result ends the dialog.
class MyCheckPinPadDlg : public CheckPinPadDlg
{
public:
    // The keypad call the PIN operation made ready, which must be a check; its session must
    // stay open, untouched by the caller, until ShowModal has returned.
    MyCheckPinPadDlg(wxWindow* parent, int triesLeft, const KeypadCall& call, bool isPin2);

    // The module's return value, unchanged, once ShowModal has returned.
    CK_RV GetResult() const { return m_operation.Result(); }

private:
    void OnClose(wxCloseEvent& event) override;

    PinPadOperation m_operation;
};
