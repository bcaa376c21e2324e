#pragma once

#include <wx/toplevel.h>

#include <p11-kit/pkcs11.h>

// The holder's PIN operations on the card connected in cardSlot, whose PIN application sits
// in pinSlot: the dialogs over the window, the card's answers told in boxes and log lines,
// and another try when the holder wants one.
void RunPinChange(wxTopLevelWindow& window, CK_FUNCTION_LIST_PTR module, CK_SLOT_ID cardSlot,
                  CK_SLOT_ID pinSlot, bool isPin2);
void RunPinUnblock(wxTopLevelWindow& window, CK_FUNCTION_LIST_PTR module, CK_SLOT_ID cardSlot,
                   CK_SLOT_ID pinSlot, bool isPin2);
