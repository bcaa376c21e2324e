// Unblocking PIN1 or PIN2: the PUK (the card's security officer PIN) logs in, then the card
// takes a new PIN, with its counter back to full. Apart from a failed pinpad session and a
// cancelled pinpad entry, nothing of it goes to the log.

#include <wx/log.h>

#include "card/ReturnValueNames.h"
#include "gui/MyUnblockPinDlg.h"
#include "gui/MyUnblockPinPadDlg.h"
#include "pin/NewPinRefusal.h"
#include "pin/PinFlow.h"
#include "pin/PinOperations.h"
#include "pin/PinTries.h"

namespace {

class PinUnblockFlow final : public PinFlow
{
public:
    using PinFlow::PinFlow;

private:
    CK_USER_TYPE LoginUser() const override { return CKU_SO; }
    std::optional<int> TriesLeft(CK_FLAGS tokenFlags) const override
    {
        return PukTriesLeft(tokenFlags);
    }

    CK_RV EnterOnPinPad(int triesLeft, CK_SESSION_HANDLE session) override
    {
        MyUnblockPinPadDlg dialog(&Window(), triesLeft, Module(), session, IsPin2());
        return RunPinPadDialog(dialog);
    }

    std::unique_ptr<TypedSecrets> EnterOnKeyboard(int triesLeft) override
    {
        MyUnblockPinDlg dialog(&Window(), triesLeft, IsPin2());
        if (!RunKeyboardDialog(dialog))
            return nullptr;
        return std::make_unique<TypedSecrets>(dialog.GetPuk(), dialog.GetNewPin());
    }

    CK_RV Perform(CK_SESSION_HANDLE session, TypedSecrets& secrets) override
    {
        // The login has used the PUK; only the new PIN goes to the card now.
        secrets.loginSecret.Wipe();
        const CK_RV rv =
            Module()->C_InitPIN(session, secrets.newPin.Data(), secrets.newPin.Length());
        secrets.newPin.Wipe();
        return rv;
    }

    // Some middleware (OpenSC among them) logs the security officer in whatever PUK is typed
    // and has the card check it only with the new PIN, so C_InitPIN is where a wrong or
    // locked PUK shows.
    bool JudgesLoginSecretAtPerform() const override { return true; }

    void ReportBlocked() override { ShowError(_("PUK of the card is blocked")); }

    void ReportSessionFailure(CK_RV rv, PinEntryWay way) override
    {
        const wxString name = GetReturnValueName(rv);
        ShowError(wxString::Format(
            _("Error \"%s\" occured while opening a session on the smart card"), name));
        if (way == PinEntryWay::PinPad)
            wxLogMessage("Error \"%s\" occured while opening a session on the smart card", name);
    }

    bool AskRetryAfterWrongSecret() override
    {
        return AskErrorQuestion(_("The PUK your entered is incorrect.\nDo you want to retry?"));
    }

    void ReportLocked() override { ShowError(_("The PUK of the card is locked.")); }

    void ReportCancelled(PinEntryWay way) override
    {
        if (way == PinEntryWay::PinPad)
            wxLogMessage("Request canceled by user");
    }

    void ReportPinPadUnsupported() override
    {
        ShowWarning(_("Your PinPAD doesn't support PIN modification"));
    }

    void ReportLoginFailure(CK_RV rv) override
    {
        ShowError(wxString::Format(_("Error \"%s\" while verifying the PUK of the card"),
                                   GetReturnValueName(rv)));
    }

    void ReportOutcome(CK_RV rv) override
    {
        if (rv == CKR_OK) {
            ShowInformation(wxString::Format(_("%s has been unblocked successfully"), PinName()));
            return;
        }
        ShowError(WithNewPinRefusalReason(
            wxString::Format(_("Error \"%s\" while unblocking %s of the card"),
                             GetReturnValueName(rv), PinName()),
            rv, PinName()));
    }
};

} // namespace

bool RunPinUnblock(wxTopLevelWindow& window, CK_FUNCTION_LIST_PTR module, CK_SLOT_ID cardSlot,
                   CK_SLOT_ID pinSlot, bool isPin2, KeypadUse keypadUse)
{
    PinUnblockFlow flow(window, module, cardSlot, pinSlot, isPin2, keypadUse);
    return flow.Run();
}
