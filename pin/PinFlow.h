#pragma once

#include <memory>
#include <optional>

#include <wx/string.h>
#include <wx/toplevel.h>

#include <p11-kit/pkcs11.h>

#include "pin/PinBytes.h"
#include "pin/PinOperations.h"

class wxDialog;

// Where the holder types the secrets: on the computer's keyboard or on the reader's keypad.
enum class PinEntryWay
{
    Keyboard,
    PinPad
};

// What a PIN change and a PIN unblock do alike: read the PIN's state from its token, choose
// the reader's keypad or the keyboard, run the dialog, log in and act, and start again when
// the holder wants another try after a wrong secret. Every session opened here is closed
// and every successful login is followed by a logout, on every path. What each operation
// says at each turn, and the module call that performs it, come from the derived flow.
class PinFlow
{
public:
    // Acts on pinSlot, the token of the PIN's application on the card connected in cardSlot.
    // The reader's keypad serves only where the token reports one and keypadUse allows it.
    PinFlow(wxTopLevelWindow& window, CK_FUNCTION_LIST_PTR module, CK_SLOT_ID cardSlot,
            CK_SLOT_ID pinSlot, bool isPin2, KeypadUse keypadUse);
    virtual ~PinFlow() = default;

    PinFlow(const PinFlow&) = delete;
    PinFlow& operator=(const PinFlow&) = delete;

    // False when the flow stopped because the PIN's slot could not be shown to be on the
    // card's reader.
    bool Run();

    // "PIN1" or "PIN2", in the display language.
    wxString PinName() const;

protected:
    // The two secrets typed on the keyboard: the one that logs in (the current PIN or the
    // PUK) and the new PIN.
    struct TypedSecrets
    {
        TypedSecrets(const wxString& login, const wxString& newPin)
            : loginSecret(login), newPin(newPin)
        {}
        PinBytes loginSecret;
        PinBytes newPin;
    };

    wxTopLevelWindow& Window() const { return m_window; }
    CK_FUNCTION_LIST_PTR Module() const { return m_module; }
    bool IsPin2() const { return m_isPin2; }

    // Runs a dialog made by the derived flow over the window, with the window's icon.
    // Keyboard: whether the holder confirmed. Pinpad: the module's return value, which the
    // dialog keeps.
    bool RunKeyboardDialog(wxDialog& dialog) const;
    template <class PinPadDialog> CK_RV RunPinPadDialog(PinPadDialog& dialog) const
    {
        ShowModalWithIcon(dialog);
        return dialog.GetResult();
    }

    // Message boxes over the window, with the normal cursor while they wait for the holder.
    void ShowError(const wxString& message) const;
    void ShowWarning(const wxString& message) const;
    void ShowInformation(const wxString& message) const;
    bool AskErrorQuestion(const wxString& message) const;

    // Which secret logs in, and how many tries its flags leave (nullopt: blocked).
    virtual CK_USER_TYPE LoginUser() const = 0;
    virtual std::optional<int> TriesLeft(CK_FLAGS tokenFlags) const = 0;

    // The dialogs. The pinpad one returns the module's value; the keyboard one the typed
    // secrets, or null when the holder cancelled.
    virtual CK_RV EnterOnPinPad(int triesLeft, CK_SESSION_HANDLE session) = 0;
    virtual std::unique_ptr<TypedSecrets> EnterOnKeyboard(int triesLeft) = 0;
    // After the login with the typed secret: the change or unblock itself. Wipes each
    // secret as soon as it has served.
    virtual CK_RV Perform(CK_SESSION_HANDLE session, TypedSecrets& secrets) = 0;
    // Whether the card may judge the login's secret only when Perform reaches it: a module
    // can accept any PUK at the login and send it to the card with the new PIN. Then the
    // answers that refuse a secret at the login mean the same from Perform.
    virtual bool JudgesLoginSecretAtPerform() const { return false; }

    // What the flow tells the holder and the log at each turn.
    virtual void ReportBlocked() = 0;
    virtual void ReportSessionFailure(CK_RV rv, PinEntryWay way) = 0;
    // The card refused the PIN or PUK; true when the holder wants to try again.
    virtual bool AskRetryAfterWrongSecret() = 0;
    virtual void ReportLocked() = 0;
    virtual void ReportCancelled(PinEntryWay way) = 0;
    // The reader cannot take the entry on its keypad; the keyboard dialog comes next.
    virtual void ReportPinPadUnsupported() = 0;
    virtual void ReportLoginFailure(CK_RV rv) = 0;
    // The result of the change or unblock, CKR_OK included.
    virtual void ReportOutcome(CK_RV rv) = 0;

private:
    enum class Next
    {
        Finish,
        TryAgain,
        UseKeyboard
    };

    struct TokenState
    {
        std::optional<int> triesLeft; // nullopt: blocked
        bool pinPad;
    };

    // The PIN's slot must still be on the card's reader. Card reading placed it there, but
    // readers can come and go before the holder asks for a PIN operation, and another
    // reader's card must never receive this holder's secrets.
    CK_RV CheckSlotOnCardReader() const;
    int ShowModalWithIcon(wxDialog& dialog) const;
    TokenState ReadTokenState() const;
    Next Attempt();
    Next PinPadEntry(int triesLeft);
    Next KeyboardEntry(int triesLeft);
    // What a refused or locked secret leads to; nullopt for any other answer.
    std::optional<Next> AfterRefusedSecret(CK_RV rv);

    wxTopLevelWindow& m_window;
    CK_FUNCTION_LIST_PTR m_module;
    CK_SLOT_ID m_cardSlot;
    CK_SLOT_ID m_pinSlot;
    bool m_isPin2;
    KeypadUse m_keypadUse;
};
