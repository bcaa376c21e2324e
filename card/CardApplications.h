#pragma once

#include <wx/string.h>

#include <p11-kit/pkcs11.h>

// Where a connected card keeps its two PIN applications. An eID card in its reader shows
// two slots, one after the other and under the reader's name: PIN1's application (the
// authentication and ciphering certificates) and PIN2's (the signature certificate). A
// token that is alone on its reader, as a software token is, is one application: it holds
// all of its certificates and the one PIN that guards them, and both PIN slots name it.
struct CardApplications
{
    CK_SLOT_ID pin1Slot;
    CK_SLOT_ID pin2Slot;

    bool Separate() const { return pin1Slot != pin2Slot; }
};

// The PIN2 application's token label ends with this.
inline constexpr char kSignaturePinSuffix[] = "(Signature PIN)";

// Locates the applications of the card in slot, whose reader name and token label the
// caller has read. The slot after it is the card's other application only when the module
// can tell about it and names the same reader there: a slot id that does not exist, or a
// slot of another reader, never stands in for this card's application.
CardApplications LocateCardApplications(CK_FUNCTION_LIST_PTR module, CK_SLOT_ID slot,
                                        const wxString& readerName, const wxString& tokenLabel);
