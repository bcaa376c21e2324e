// Changing PIN1 or PIN2: the current PIN logs in, then the card takes the new one.

#include <wx/log.h>

#include "card/ReturnValueNames.h"
#include "gui/MyChangePinDlg.h"
#include "gui/MyChangePinPadDlg.h"
#include "pin/NewPinRefusal.h"
#include "pin/PinFlow.h"
#include "pin/PinOperations.h"
#include "pin/PinTries.h"

namespace {

// The steps PinFlow::Run() calls back for a PIN change. One class serves both PINs: IsPin2() picks
// the dialogs' variant and PinName() the name in the texts.
class PinChangeFlow final : public PinFlow
{
public:
    using PinFlow::PinFlow;

private:
    CK_USER_TYPE LoginUser() const override { return CKU_USER; }
    std::optional<int> TriesLeft(CK_FLAGS tokenFlags) const override
    {
        return UserPinTriesLeft(tokenFlags);
    }

    // The dialog gets the module and the open session because the blocking call is made while it
    // shows. The session stays PinPadEntry()'s, which closes it after this returns.
    CK_RV EnterOnPinPad(int triesLeft, CK_SESSION_HANDLE session) override
    {
        MyChangePinPadDlg dialog(&Window(), triesLeft, Module(), session, IsPin2());
        return RunPinPadDialog(dialog);
    }

    std::unique_ptr<TypedSecrets> EnterOnKeyboard(int triesLeft) override
    {
        MyChangePinDlg dialog(&Window(), triesLeft, IsPin2());
        if (!RunKeyboardDialog(dialog))
            return nullptr;
        // The typed values are turned into PinBytes before the dialog goes out of scope.
        return std::make_unique<TypedSecrets>(dialog.GetCurrentPin(), dialog.GetNewPin());
    }

    CK_RV Perform(CK_SESSION_HANDLE session, TypedSecrets& secrets) override
    {
        // C_SetPIN takes the current PIN again although the login has already used it, so the
        // login secret must not be wiped between the two.
        const CK_RV rv =
            Module()->C_SetPIN(session, secrets.loginSecret.Data(), secrets.loginSecret.Length(),
                               secrets.newPin.Data(), secrets.newPin.Length());
        // KeyboardEntry() wipes both again afterwards, which does nothing the second time.
        secrets.loginSecret.Wipe();
        secrets.newPin.Wipe();
        return rv;
    }

    // Reached from the token's flags alone, before any dialog or session; ReportLocked() instead
    // follows a CKR_PIN_LOCKED answer to an attempt.
    void ReportBlocked() override
    {
        ShowError(wxString::Format(_("%s of the card is blocked"), PinName()));
        wxLogMessage("%s of the card is blocked", PinName());
    }

    // Also called when the slot check in Run() fails, before any session is tried. The text is the
    // same for every entry way.
    void ReportSessionFailure(CK_RV rv, PinEntryWay) override
    {
        const wxString name = GetReturnValueName(rv);
        ShowError(wxString::Format(
            _("Error \"%s\" occured while opening a session on the smart card"), name));
        wxLogMessage("Error \"%s\" occured while opening a session on the smart card", name);
    }

    // Returning true makes Run() start a whole new attempt, with the tries read afresh from the
    // token.
    bool AskRetryAfterWrongSecret() override
    {
        wxLogMessage("The current %s entered is incorrect.", PinName());
        const bool retry = AskErrorQuestion(wxString::Format(
            _("The current %s your entered is incorrect.\nDo you want to retry?"), PinName()));
        wxLogMessage(retry ? "Retrying..." : "Change PIN stopped");
        return retry;
    }

    void ReportLocked() override
    {
        ShowError(wxString::Format(_("The %s of the card is locked."), PinName()));
        wxLogMessage("The %s of the card is locked.", PinName());
    }

    void ReportCancelled(PinEntryWay) override { wxLogMessage("Request canceled by user"); }

    // The keyboard dialog follows without a word.
    void ReportPinPadUnsupported() override {}

    // Comes from the keyboard way only, for login answers other than a wrong or locked PIN.
    void ReportLoginFailure(CK_RV rv) override
    {
        const wxString name = GetReturnValueName(rv);
        ShowError(wxString::Format(_("Error \"%s\" while authenticating to the card"), name));
        wxLogMessage("Error \"%s\" while authenticating to the card", name);
    }

    // JudgesLoginSecretAtPerform() stays false for this flow, so on the keyboard way even a
    // CKR_PIN_INCORRECT from C_SetPIN ends here as an error, without the retry question.
    void ReportOutcome(CK_RV rv) override
    {
        if (rv == CKR_OK) {
            // Confirmed from the keypad as from the keyboard: the pinpad dialog closing does
            // not by itself tell the holder that the card took the new PIN.
            ShowInformation(wxString::Format(_("%s has been changed successfully"), PinName()));
            wxLogMessage("%s has been changed successfully", PinName());
            return;
        }
        const wxString name = GetReturnValueName(rv);
        // The box gains the extra line for a refused new PIN; the log keeps the bare error.
        ShowError(WithNewPinRefusalReason(
            wxString::Format(_("Error \"%s\" while changing %s of the card"), name, PinName()), rv,
            PinName()));
        wxLogMessage("Error \"%s\" while changing %s of the card", name, PinName());
    }
};

} // namespace

// False means only that the slot check failed: a cancelled, blocked or refused change still
// returns true.
bool RunPinChange(wxTopLevelWindow& window, CK_FUNCTION_LIST_PTR module, CK_SLOT_ID cardSlot,
                  CK_SLOT_ID pinSlot, bool isPin2, KeypadUse keypadUse)
{
    PinChangeFlow flow(window, module, cardSlot, pinSlot, isPin2, keypadUse);
    wxLogMessage("Change of %s requested", flow.PinName());
    return flow.Run();
}
