#pragma once

#include <wx/toplevel.h>

#include <p11-kit/pkcs11.h>

// Where the holder types the secrets when the PIN's token reports a keypad on its reader.
enum class KeypadUse
{
    // On the reader's keypad, as the token asks.
    AsReported,
    // On the computer's keyboard all the same: the holder's way round a keypad that is
    // reported where there is none, or that does not work.
    Never
};

// The holder's PIN operations on the card connected in cardSlot, whose PIN application sits
// in pinSlot: the dialogs over the window (the keypad's only as keypadUse allows), the card's
// answers told in boxes and log lines, and another try when the holder wants one. Each
// returns false when it stopped because pinSlot could not be shown to be on the card's
// reader: that slot may now hold another card.
bool RunPinChange(wxTopLevelWindow& window, CK_FUNCTION_LIST_PTR module, CK_SLOT_ID cardSlot,
                  CK_SLOT_ID pinSlot, bool isPin2, KeypadUse keypadUse);
bool RunPinUnblock(wxTopLevelWindow& window, CK_FUNCTION_LIST_PTR module, CK_SLOT_ID cardSlot,
                   CK_SLOT_ID pinSlot, bool isPin2, KeypadUse keypadUse);
