#include "pin/PinOperation.h"

#include "card/Pkcs11Login.h"
#include "card/Pkcs11Session.h"
#include "card/Pkcs11Text.h"
#include "pin/KeypadCall.h"
#include "pin/PinTries.h"

PinOperation::PinOperation(CK_FUNCTION_LIST_PTR module, const PinRequest& request,
                           PinHolder& holder)
    : m_module(module), m_request(request), m_rules(RulesOf(request.operation)), m_holder(holder)
{}

PinOutcome PinOperation::Run()
{
    const CK_RV rv = CheckSlotOnCardReader();
    if (rv != CKR_OK)
        return Finish({PinOutcomeKind::SlotNotOnCardReader, rv, PinEntryWay::Keyboard}).outcome;
    for (;;) {
        const Step step = Attempt();
        if (step.next == Next::Finish)
            return step.outcome;
    }
}

CK_RV PinOperation::CheckSlotOnCardReader()
{
    if (m_request.pinSlot == m_request.cardSlot)
        return CKR_OK;
    HolderBusy busy(m_holder);
    CK_SLOT_INFO card{};
    CK_RV rv = m_module->C_GetSlotInfo(m_request.cardSlot, &card);
    if (rv != CKR_OK)
        return rv;
    CK_SLOT_INFO pin{};
    rv = m_module->C_GetSlotInfo(m_request.pinSlot, &pin);
    if (rv != CKR_OK)
        return rv;
    return ReaderName(pin) == ReaderName(card) ? CKR_OK : CKR_SLOT_ID_INVALID;
}

PinOperation::TokenState PinOperation::ReadTokenState()
{
    HolderBusy busy(m_holder);
    CK_TOKEN_INFO info{};
    // A token that cannot tell its state still gets the keyboard dialog with the usual tries.
    if (m_module->C_GetTokenInfo(m_request.pinSlot, &info) != CKR_OK)
        return {kTriesWhenUnknown, false};
    // The tries are the token's whichever way the holder types; the keypad is used only where
    // the holder has not chosen the keyboard.
    const bool keypadReported = (info.flags & CKF_PROTECTED_AUTHENTICATION_PATH) != 0;
    return {m_rules.triesLeft(info.flags),
            keypadReported && m_request.keypadUse == KeypadUse::AsReported};
}

PinOperation::Step PinOperation::Attempt()
{
    const TokenState state = ReadTokenState();
    if (!state.triesLeft)
        return Finish({PinOutcomeKind::Blocked, CKR_OK, PinEntryWay::Keyboard});
    if (state.keypad) {
        const Step step = KeypadEntry(*state.triesLeft);
        if (step.next != Next::UseKeyboard)
            return step;
    }
    return KeyboardEntry(*state.triesLeft);
}

PinOperation::Step PinOperation::KeypadEntry(int triesLeft)
{
    constexpr PinEntryWay way = PinEntryWay::Keypad;
    Pkcs11Session session(m_module);
    CK_RV rv = session.Open(m_request.pinSlot, CKF_RW_SESSION);
    if (rv != CKR_OK)
        return Finish({PinOutcomeKind::SessionFailed, rv, way});
    rv = m_holder.EnterOnKeypad(triesLeft,
                                KeypadCall(m_module, session.Handle(), m_request.operation));
    // The worker's call has returned; the session has served and goes before any message.
    // A check's login is ended first, here on the caller's thread like every call but the
    // keypad's own.
    if (!m_rules.makesPinCall && rv == CKR_OK)
        m_module->C_Logout(session.Handle());
    session.Close();

    if (const std::optional<Step> step = AfterRefusedSecret(rv, way))
        return *step;
    switch (rv) {
    case CKR_OK:
        return Finish({PinOutcomeKind::Done, rv, way});
    case CKR_FUNCTION_CANCELED:
        return Finish({PinOutcomeKind::Cancelled, rv, way});
    case CKR_FUNCTION_NOT_SUPPORTED:
        m_holder.SayKeypadCannot();
        return {Next::UseKeyboard};
    default:
        // Where the keypad's login is the whole operation, its failure is the login's.
        return Finish(
            {m_rules.makesPinCall ? CallFailure(rv) : PinOutcomeKind::LoginFailed, rv, way});
    }
}

PinOperation::Step PinOperation::KeyboardEntry(int triesLeft)
{
    constexpr PinEntryWay way = PinEntryWay::Keyboard;
    const std::unique_ptr<TypedPins> typed = m_holder.TypePins(triesLeft);
    if (!typed)
        return Finish({PinOutcomeKind::Cancelled, CKR_OK, way});

    HolderBusy busy(m_holder);
    Pkcs11Session session(m_module);
    CK_RV rv = session.Open(m_request.pinSlot, CKF_RW_SESSION);
    if (rv != CKR_OK)
        return Finish({PinOutcomeKind::SessionFailed, rv, way});

    // Declared after the session, so a successful login is logged out before it closes.
    Pkcs11Login login(m_module, session.Handle());
    rv = login.LogIn(m_rules.loginUser, typed->loginSecret.Data(), typed->loginSecret.Length());
    if (rv != CKR_OK) {
        typed->loginSecret.Wipe();
        typed->newPin.Wipe();
    }
    if (const std::optional<Step> step = AfterRefusedSecret(rv, way))
        return *step;
    if (rv != CKR_OK)
        return Finish({PinOutcomeKind::LoginFailed, rv, way});

    if (!m_rules.makesPinCall) {
        // The login was the whole check. It ends before the holder is told: nothing may use
        // the card's verified PIN while the box waits.
        typed->loginSecret.Wipe();
        login.LogOut();
        session.Close();
        return Finish({PinOutcomeKind::Done, rv, way});
    }

    // A secret the call does not take has served at the login.
    if (!m_rules.callTakesLoginSecret)
        typed->loginSecret.Wipe();
    rv = MakePinCall(m_module, session.Handle(), m_request.operation, typed->loginSecret.Data(),
                     typed->loginSecret.Length(), typed->newPin.Data(), typed->newPin.Length());
    typed->loginSecret.Wipe();
    typed->newPin.Wipe();
    if (m_rules.loginSecretJudgedAtCall) {
        // The question comes first; the logout and the close follow as the operation returns.
        if (const std::optional<Step> step = AfterRefusedSecret(rv, way))
            return *step;
    }
    return Finish({rv == CKR_OK ? PinOutcomeKind::Done : CallFailure(rv), rv, way});
}

PinOutcomeKind PinOperation::CallFailure(CK_RV rv)
{
    return AnswerMayBeLost(rv) ? PinOutcomeKind::AnswerLost : PinOutcomeKind::CallFailed;
}

std::optional<PinOperation::Step> PinOperation::AfterRefusedSecret(CK_RV rv, PinEntryWay way)
{
    switch (rv) {
    case CKR_PIN_INCORRECT:
        if (!m_rules.offersRetryAfterWrongSecret)
            return FinishWrongSecret(rv, way);
        if (m_holder.AskRetryAfterWrongSecret())
            return Step{Next::TryAgain};
        return Finish({PinOutcomeKind::WrongSecret, rv, way});
    case CKR_PIN_LOCKED:
        return Finish({PinOutcomeKind::Locked, rv, way});
    default:
        return std::nullopt;
    }
}

PinOperation::Step PinOperation::FinishWrongSecret(CK_RV rv, PinEntryWay way)
{
    CK_TOKEN_INFO info{};
    {
        HolderBusy busy(m_holder);
        if (m_module->C_GetTokenInfo(m_request.pinSlot, &info) != CKR_OK)
            return Finish({PinOutcomeKind::WrongSecret, rv, way, std::nullopt});
    }
    // Only a check ends at a wrong secret, and its secret is the holder's PIN. No count is
    // made up where the token tells none.
    if (!UserPinCountReported(info.flags))
        return Finish({PinOutcomeKind::WrongSecret, rv, way, std::nullopt});
    const std::optional<int> tries = m_rules.triesLeft(info.flags);
    // The try just spent was the last one.
    if (!tries)
        return Finish({PinOutcomeKind::Locked, rv, way});
    return Finish({PinOutcomeKind::WrongSecret, rv, way, tries});
}

PinOperation::Step PinOperation::Finish(const PinOutcome& outcome)
{
    m_holder.Tell(outcome);
    return {Next::Finish, outcome};
}
