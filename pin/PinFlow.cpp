/*
 * Drives a PIN operation from the slot check to the final report, leaving the wording and the
 * module call that does the work to virtual methods. Run() checks the slot once, then repeats
 * Attempt() while the holder wants another try. An attempt reads the token's state, then goes to
 * the keypad or the keyboard, and a keypad that proves unsupported hands over to the keyboard
 * within the same attempt. Each entry opens its own session, so nothing but the constructor's
 * settings carries over between attempts.
 */
#include "pin/PinFlow.h"

#include <wx/cursor.h>
#include <wx/dialog.h>
#include <wx/utils.h>

#include "card/Pkcs11Login.h"
#include "card/Pkcs11Session.h"
#include "card/Pkcs11Text.h"
#include "gui/MessageBoxes.h"
#include "pin/PinTries.h"

PinFlow::PinFlow(wxTopLevelWindow& window, CK_FUNCTION_LIST_PTR module, CK_SLOT_ID cardSlot,
                 CK_SLOT_ID pinSlot, bool isPin2, KeypadUse keypadUse)
    : m_window(window), m_module(module), m_cardSlot(cardSlot), m_pinSlot(pinSlot),
      m_isPin2(isPin2), m_keypadUse(keypadUse)
{}

wxString PinFlow::PinName() const
{
    return m_isPin2 ? _("PIN2") : _("PIN1");
}

bool PinFlow::Run()
{
    const CK_RV rv = CheckSlotOnCardReader();
    if (rv != CKR_OK) {
        // No entry way has been chosen yet at this point; Keyboard is passed as the way.
        ReportSessionFailure(rv, PinEntryWay::Keyboard);
        return false;
    }
    while (Attempt() == Next::TryAgain) {
    }
    return true;
}

CK_RV PinFlow::CheckSlotOnCardReader() const
{
    // When both slots are the same there is nothing to compare, and the module is not called.
    if (m_pinSlot == m_cardSlot)
        return CKR_OK;
    wxBusyCursor busy;
    CK_SLOT_INFO card{};
    CK_RV rv = m_module->C_GetSlotInfo(m_cardSlot, &card);
    if (rv != CKR_OK)
        return rv;
    CK_SLOT_INFO pin{};
    rv = m_module->C_GetSlotInfo(m_pinSlot, &pin);
    if (rv != CKR_OK)
        return rv;
    // Slots are matched by reader name, not by number: two different slot numbers with equal names
    // pass, and differing names give CKR_SLOT_ID_INVALID.
    return ReaderName(pin) == ReaderName(card) ? CKR_OK : CKR_SLOT_ID_INVALID;
}

PinFlow::TokenState PinFlow::ReadTokenState() const
{
    wxBusyCursor busy;
    CK_TOKEN_INFO info{};
    // A token that cannot tell its state still gets the keyboard dialog with the usual tries.
    if (m_module->C_GetTokenInfo(m_pinSlot, &info) != CKR_OK)
        return {kTriesWhenUnknown, false};
    // The tries are the token's whichever way the holder types; the keypad is used only where
    // the holder has not chosen the keyboard.
    const bool keypadReported = (info.flags & CKF_PROTECTED_AUTHENTICATION_PATH) != 0;
    // Both conditions must hold: a token that reports a keypad still gives false here when the
    // holder chose the keyboard.
    return {TriesLeft(info.flags), keypadReported && m_keypadUse == KeypadUse::AsReported};
}

PinFlow::Next PinFlow::Attempt()
{
    const TokenState state = ReadTokenState();
    if (!state.triesLeft) {
        ReportBlocked();
        return Next::Finish;
    }
    if (state.pinPad) {
        const Next next = PinPadEntry(*state.triesLeft);
        // UseKeyboard is consumed here and never reaches Run(); the keyboard entry goes on with
        // the same count of tries.
        if (next != Next::UseKeyboard)
            return next;
    }
    return KeyboardEntry(*state.triesLeft);
}

PinFlow::Next PinFlow::PinPadEntry(int triesLeft)
{
    Pkcs11Session session(m_module);
    // PKCS #11 lets a PIN be set only in a read/write session.
    CK_RV rv = session.Open(m_pinSlot, CKF_RW_SESSION);
    if (rv != CKR_OK) {
        ReportSessionFailure(rv, PinEntryWay::PinPad);
        return Next::Finish;
    }
    rv = EnterOnPinPad(triesLeft, session.Handle());
    // The worker's call has returned; the session has served and goes before any message.
    session.Close();

    // A wrong or locked secret is dealt with first; the switch below sees only the other answers,
    // CKR_OK among them.
    if (const std::optional<Next> next = AfterRefusedSecret(rv))
        return *next;
    switch (rv) {
    case CKR_FUNCTION_CANCELED:
        ReportCancelled(PinEntryWay::PinPad);
        return Next::Finish;
    case CKR_FUNCTION_NOT_SUPPORTED:
        ReportPinPadUnsupported();
        return Next::UseKeyboard;
    default:
        ReportOutcome(rv);
        return Next::Finish;
    }
}

PinFlow::Next PinFlow::KeyboardEntry(int triesLeft)
{
    // The holder types before any session is opened, so none is held while the dialog waits.
    // Returning early still wipes the secrets, through the PinBytes destructor.
    const std::unique_ptr<TypedSecrets> typed = EnterOnKeyboard(triesLeft);
    if (!typed) {
        ReportCancelled(PinEntryWay::Keyboard);
        return Next::Finish;
    }

    wxBusyCursor busy;
    Pkcs11Session session(m_module);
    CK_RV rv = session.Open(m_pinSlot, CKF_RW_SESSION);
    if (rv != CKR_OK) {
        ReportSessionFailure(rv, PinEntryWay::Keyboard);
        return Next::Finish;
    }

    // Declared after the session, so a successful login is logged out before it closes.
    Pkcs11Login login(m_module, session.Handle());
    rv = login.LogIn(LoginUser(), typed->loginSecret.Data(), typed->loginSecret.Length());
    // After a refused login the secrets are wiped before a message box can wait on the holder.
    // After a successful one they are kept, because Perform() needs them.
    if (rv != CKR_OK) {
        typed->loginSecret.Wipe();
        typed->newPin.Wipe();
    }
    if (const std::optional<Next> next = AfterRefusedSecret(rv))
        return *next;
    if (rv != CKR_OK) {
        ReportLoginFailure(rv);
        return Next::Finish;
    }

    rv = Perform(session.Handle(), *typed);
    typed->loginSecret.Wipe();
    typed->newPin.Wipe();
    // For a flow that leaves this false, a refusal from Perform() goes straight to
    // ReportOutcome().
    if (JudgesLoginSecretAtPerform()) {
        // The question comes first; the logout and the close follow as the flow returns.
        if (const std::optional<Next> next = AfterRefusedSecret(rv))
            return *next;
    }
    ReportOutcome(rv);
    return Next::Finish;
}

// Shared by both entry ways, so a wrong secret leads to the same question wherever it was typed.
std::optional<PinFlow::Next> PinFlow::AfterRefusedSecret(CK_RV rv)
{
    switch (rv) {
    case CKR_PIN_INCORRECT:
        return AskRetryAfterWrongSecret() ? Next::TryAgain : Next::Finish;
    case CKR_PIN_LOCKED:
        ReportLocked();
        return Next::Finish;
    default:
        return std::nullopt;
    }
}

int PinFlow::ShowModalWithIcon(wxDialog& dialog) const
{
    dialog.SetIcon(m_window.GetIcon());
    return dialog.ShowModal();
}

// Any ending other than wxID_OK counts as a cancel.
bool PinFlow::RunKeyboardDialog(wxDialog& dialog) const
{
    return ShowModalWithIcon(dialog) == wxID_OK;
}

void PinFlow::ShowError(const wxString& message) const
{
    ShowErrorBox(&m_window, message);
}

void PinFlow::ShowWarning(const wxString& message) const
{
    ShowWarningBox(&m_window, message);
}

void PinFlow::ShowInformation(const wxString& message) const
{
    ShowInformationBox(&m_window, message);
}

bool PinFlow::AskErrorQuestion(const wxString& message) const
{
    return AskErrorQuestionBox(&m_window, message);
}
