#pragma once

#include <p11-kit/pkcs11.h>

#include "gui/PinPadOperation.h"
#include "gui/UnblockPinPadDlg.h"
#include "pin/KeypadCall.h"

// The PIN unblock on a pinpad reader: tells the holder what to type on the reader, in the
// order the reader asks, while it collects the PUK and then the new PIN twice. GetResult
// gives the module's return value unchanged: that of the PUK's login when the card refused
// it, otherwise that of setting the new PIN. Only that result ends the dialog.
class MyUnblockPinPadDlg : public UnblockPinPadDlg
{
public:
    // The session is a read-write session on the PIN's slot; it must stay open, untouched
    // by the caller, until ShowModal has returned, and be closed right after: that ends the
    // PUK's login.
    MyUnblockPinPadDlg(wxWindow* parent, int triesLeft, CK_FUNCTION_LIST_PTR module,
                       CK_SESSION_HANDLE session, bool isPin2);
    // The same for a keypad call the PIN operation made ready, which must be an unblock.
    MyUnblockPinPadDlg(wxWindow* parent, int triesLeft, const KeypadCall& call, bool isPin2);

    // The module's return value, unchanged, once ShowModal has returned.
    CK_RV GetResult() const { return m_operation.Result(); }

private:
    void OnClose(wxCloseEvent& event) override;

    PinPadOperation m_operation;
};
