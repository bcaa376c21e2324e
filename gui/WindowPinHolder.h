#pragma once

#include <wx/dialog.h>
#include <wx/toplevel.h>

#include "card/PinKind.h"
#include "pin/KeypadCall.h"
#include "pin/PinHolder.h"
#include "pin/PinOperations.h"

// The holder's side of a PIN operation over the main window: the keyboard and pinpad dialogs
// of the operation, with the window's icon, and the boxes and log lines of the table of
// texts (gui/PinOutcomeTexts.h). The busy cursor shows while the module works.
class WindowPinHolder final : public PinHolder
{
public:
    WindowPinHolder(wxTopLevelWindow& window, PinOperationKind operation, PinKind pin);

    // The turn before the operation starts: what the log says of the request.
    void TellRequested();

    std::unique_ptr<TypedPins> TypePins(int triesLeft) override;
    CK_RV EnterOnKeypad(int triesLeft, const KeypadCall& call) override;
    bool AskRetryAfterWrongSecret() override;
    void SayKeypadCannot() override;
    void Tell(const PinOutcome& outcome) override;
    void BusyBegins() override;
    void BusyEnds() override;

private:
    int ShowModalWithIcon(wxDialog& dialog) const;
    // The operation's keyboard dialog; loginSecret reads the secret that logs in.
    template <class Dialog>
    std::unique_ptr<TypedPins> TypeOn(int triesLeft,
                                      const wxString& (Dialog::*loginSecret)() const);
    // The operation's pinpad dialog, over the call.
    template <class Dialog> CK_RV FollowOnKeypad(int triesLeft, const KeypadCall& call);

    wxTopLevelWindow& m_window;
    PinOperationKind m_operation;
    PinKind m_pin;
};
