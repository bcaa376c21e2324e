#pragma once

#include <optional>

#include <wx/string.h>

#include <p11-kit/pkcs11.h>

// Which slot card discovery reads, or why none.
struct SlotChoice
{
    enum class Outcome
    {
        Chosen,               // slot holds the card to read
        ListingFailed,        // the module could not list the slots with a token; rv says why
        NoCard,               // no slot holds a token
        NotOnPreferredReader, // no slot of the preferred reader holds one
        SeveralCards,         // more tokens than one card has, and no preferred reader
    };
    Outcome outcome;
    std::optional<CK_SLOT_ID> slot;
    CK_RV rv = CKR_OK;
};

// Lists the slots that hold a token and chooses the card to read: the first token of the
// preferred reader or, with none preferred, the first token when there are no more than one
// card gives.
SlotChoice ChooseCardSlot(CK_FUNCTION_LIST_PTR module, const wxString& preferredReader);
