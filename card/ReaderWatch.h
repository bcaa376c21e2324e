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
//
// A whole look costs OpenSC a PC/SC request or more for every slot of every reader, about a
// hundred on a desk with three readers, and most looks find nothing. So between whole looks
// the watch only drains the events: a card put in or taken out raises one in its slot, and
// the first look that drains one, or any answer but "no event", is a whole look. Every
// kWholeLookEvery-th look is whole all the same: a reader plugged in, or a card stack that
// restarted, raises no event until the slots are listed again.
class ReaderWatch
{
public:
    // One look; its events join those kept for the check. Between whole looks, the view of
    // the last whole look when no event came.
    ReaderView Look(CK_FUNCTION_LIST_PTR module);
    // Only the events, for a check made without a look. The next look is a whole one: the
    // events it would have seen are the check's now.
    void DrainEvents(CK_FUNCTION_LIST_PTR module);
    // The slots that raised an event since the last call, which forgets them.
    std::set<CK_SLOT_ID> TakeEventSlots();

    // The token slots of the previous look, and of this one from now on; true when they
    // differ, which a look that follows no other always does when a token is in.
    bool TokenSlotsChanged(const std::set<CK_SLOT_ID>& now);
    // As if no look had been made: the next one finds every token in changed.
    void ForgetTokenSlots() { m_lastTokenSlots.reset(); }

    // One whole look in so many: every 7 seconds at the window's pace of a look every 700 ms.
    static constexpr int kWholeLookEvery = 10;

private:
    struct Drained
    {
        bool events = false;
        // The module's last answer: CKR_NO_EVENT once it has none left.
        CK_RV lastAnswer = CKR_NO_EVENT;
    };
    Drained Drain(CK_FUNCTION_LIST_PTR module);
    ReaderView WholeLook(CK_FUNCTION_LIST_PTR module);

    std::set<CK_SLOT_ID> m_eventSlots;
    // The last whole look, while the looks after it may stand on it.
    std::optional<ReaderView> m_lastWholeLook;
    int m_looksSinceWholeLook = 0;
    std::optional<std::set<CK_SLOT_ID>> m_lastTokenSlots;
};
