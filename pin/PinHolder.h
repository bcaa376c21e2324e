#pragma once

#include <memory>

#include <wx/string.h>

#include "pin/PinBytes.h"
#include "pin/PinOutcome.h"

class KeypadCall;

// The two secrets typed on the keyboard: the one that logs in (the current PIN or the PUK)
// and the new PIN, which a check has none of (empty). Both are wiped at the latest when the object goes.
struct TypedPins
{
    TypedPins(const wxString& login, const wxString& newPin) : loginSecret(login), newPin(newPin) {}
    PinBytes loginSecret;
    PinBytes newPin;
};

// The holder's side of a PIN operation, as the windows give it: the dialogs where the holder
// types or follows the keypad, the question after a wrong secret, and what is said at each
// end. The operation decides when each is asked; how it looks and what it says is the
// holder side's.
class PinHolder
{
public:
    virtual ~PinHolder() = default;

    // The keyboard dialog, with the tries left of the secret that logs in. Null when the
    // holder cancelled.
    virtual std::unique_ptr<TypedPins> TypePins(int triesLeft) = 0;
    // The keypad dialog, shown while another thread makes the call; the call's return value.
    virtual CK_RV EnterOnKeypad(int triesLeft, const KeypadCall& call) = 0;
    // The card refused the PIN or PUK; true when the holder wants to try again.
    virtual bool AskRetryAfterWrongSecret() = 0;
    // The reader cannot take this operation on its keypad; the keyboard dialog comes next.
    virtual void SayKeypadCannot() = 0;
    // The operation is over. Told as soon as the answer is known: after a keypad entry once
    // its session has closed, after a keyboard entry before its login is logged out and its
    // session closed, as the holder has always met it; a check's right PIN once both are.
    virtual void Tell(const PinOutcome& outcome) = 0;

    // The module works for the holder, who has nothing to do until it returns.
    virtual void BusyBegins() = 0;
    virtual void BusyEnds() = 0;
};

// The holder side busy for as long as the object lives.
class HolderBusy
{
public:
    explicit HolderBusy(PinHolder& holder) : m_holder(holder) { m_holder.BusyBegins(); }
    ~HolderBusy() { m_holder.BusyEnds(); }

    HolderBusy(const HolderBusy&) = delete;
    HolderBusy& operator=(const HolderBusy&) = delete;

private:
    PinHolder& m_holder;
};
