#pragma once

#include <p11-kit/pkcs11.h>

#include "gui/ChangePinPadDlg.h"
#include "gui/PinPadOperation.h"
#include "pin/KeypadCall.h"

// The PIN change on a pinpad reader: tells the holder what to type on the reader, in the
// order the reader asks, while it collects the current PIN and the new one twice. GetResult
// gives the module's return value unchanged. Only that result ends the dialog.
class MyChangePinPadDlg : public ChangePinPadDlg
{
public:
    // The session is a read-write session on the PIN's slot; it must stay open, untouched
    // by the caller, until ShowModal has returned.
    MyChangePinPadDlg(wxWindow* parent, int triesLeft, CK_FUNCTION_LIST_PTR module,
                      CK_SESSION_HANDLE session, bool isPin2);
    // The same for a keypad call the PIN operation made ready, which must be a change.
    MyChangePinPadDlg(wxWindow* parent, int triesLeft, const KeypadCall& call, bool isPin2);

    // The module's return value, unchanged, once ShowModal has returned.
    CK_RV GetResult() const { return m_operation.Result(); }

private:
    void OnClose(wxCloseEvent& event) override;

    PinPadOperation m_operation;
};
