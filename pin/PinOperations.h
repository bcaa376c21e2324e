#pragma once

#include <p11-kit/pkcs11.h>

#include "card/PinKind.h"

// What the holder can do to a PIN: give a new one while the current one is known, give a new
// one with the PUK, which also fills the PIN's counter again, or only learn whether the PIN
// they remember is the card's, which changes nothing but the counter.
enum class PinOperationKind
{
    Change,
    Unblock,
    Check
};

// Where the holder types the secrets when the PIN's token reports a keypad on its reader.
enum class KeypadUse
{
    // On the reader's keypad, as the token asks.
    AsReported,
    // On the computer's keyboard all the same: the holder's way round a keypad that is
    // reported where there is none, or that does not work.
    Never
};

// Where the holder typed the secrets: on the computer's keyboard or on the reader's keypad.
enum class PinEntryWay
{
    Keyboard,
    Keypad
};

// One PIN operation as the holder asked for it: on the card connected in cardSlot, whose
// PIN application sits in pinSlot, the keypad used only as keypadUse allows.
struct PinRequest
{
    PinOperationKind operation;
    PinKind pin;
    CK_SLOT_ID cardSlot;
    CK_SLOT_ID pinSlot;
    KeypadUse keypadUse;
};
