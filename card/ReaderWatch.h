#pragma once

#include <optional>
#include <set>
#include <vector>

#include <wx/string.h>

#include <p11-kit/pkcs11.h>

// The readers as one look saw them: every slot the module lists, whether a card's token is in
// it and the reader it belongs to.
struct ReaderView
{
    struct Slot
    {
        CK_SLOT_ID id;
        bool tokenPresent;
        wxString reader;
    };
    // CKR_OK, or the answer of the slot listing that failed; the slots are then unknown.
    CK_RV listResult = CKR_OK;
    std::vector<Slot> slots;

    // The slot, when the module listed it and could describe it.
    std::optional<Slot> Find(CK_SLOT_ID id) const;
    // The slots that hold a token.
    std::set<CK_SLOT_ID> TokenSlots() const;
};

// Looks at the readers with calls that send no card a command: the module's slot count asked
// with a null list (which makes OpenSC open its PC/SC context again after the card stack
// restarted), the list, the slot events drained without waiting, and each slot's description.
// The card's own token is never asked: OpenSC would ask the card for its PIN tries.
//
// The slot events are the module's only word that a card was taken out and put back between
// two looks; the watch keeps those it drained until the connection check takes them, so that
// the check sees them whichever of the two drained them.
class ReaderWatch
{
public:
    // One whole look; its events join those kept for the check.
    ReaderView Look(CK_FUNCTION_LIST_PTR module);
    // Only the events, for a check made without a look.
    void DrainEvents(CK_FUNCTION_LIST_PTR module);
    // The slots that raised an event since the last call, which forgets them.
    std::set<CK_SLOT_ID> TakeEventSlots();

    // The token slots of the previous look, and of this one from now on; true when they
    // differ, which a look that follows no other always does when a token is in.
    bool TokenSlotsChanged(const std::set<CK_SLOT_ID>& now);
    // As if no look had been made: the next one finds every token in changed.
    void ForgetTokenSlots() { m_lastTokenSlots.reset(); }

private:
    std::set<CK_SLOT_ID> m_eventSlots;
    std::optional<std::set<CK_SLOT_ID>> m_lastTokenSlots;
};
