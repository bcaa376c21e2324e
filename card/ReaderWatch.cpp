/*
 * Answers a look at the readers from a kept view or by asking the module anew. While a view is
 * kept and not yet due for renewal, Look only drains the events, and returns that view if there
 * were none; otherwise WholeLook lists and describes the slots. Each drain adds to one set of
 * event slots, which TakeEventSlots empties.
 */
#include "card/ReaderWatch.h"

#include <utility>

#include "card/ModuleLoopBounds.h"
#include "card/Pkcs11Text.h"
#include "card/SlotList.h"

std::optional<ReaderView::Slot> ReaderView::Find(CK_SLOT_ID id) const
{
    for (const Slot& slot : slots)
        if (slot.id == id)
            return slot;
    return std::nullopt;
}

std::set<CK_SLOT_ID> ReaderView::TokenSlots() const
{
    std::set<CK_SLOT_ID> present;
    for (const Slot& slot : slots)
        if (slot.tokenPresent)
            present.insert(slot.id);
    return present;
}

ReaderView ReaderWatch::Look(CK_FUNCTION_LIST_PTR module)
{
    // After a whole look the count is 0: looks 1 to 9 may reuse its view, the tenth goes straight
    // to WholeLook.
    if (m_lastWholeLook && ++m_looksSinceWholeLook < kWholeLookEvery) {
        const Drained drained = Drain(module);
        // A drain that took events also ends in CKR_NO_EVENT, so the answer alone would not do.
        if (!drained.events && drained.lastAnswer == CKR_NO_EVENT)
            return *m_lastWholeLook;
    }
    return WholeLook(module);
}

ReaderView ReaderWatch::WholeLook(CK_FUNCTION_LIST_PTR module)
{
    ReaderView view;
    // The listing counts with a null list first, which is the call that heals OpenSC.
    const SlotList list = ListSlots(module, CK_FALSE);
    view.listResult = list.result;
    // Drained before the slots are described: an event raised during the descriptions stays queued
    // for the next look.
    Drain(module);
    m_looksSinceWholeLook = 0;
    // Dropped before the result is tested, so a failed listing leaves no old view to return.
    m_lastWholeLook.reset();
    if (list.result != CKR_OK)
        return view;
    for (CK_SLOT_ID id : list.Slots()) {
        CK_SLOT_INFO info{};
        if (module->C_GetSlotInfo(id, &info) != CKR_OK)
            continue;
        view.slots.push_back({id, (info.flags & CKF_TOKEN_PRESENT) != 0, ReaderName(info)});
    }
    m_lastWholeLook = view;
    return view;
}

void ReaderWatch::DrainEvents(CK_FUNCTION_LIST_PTR module)
{
    Drain(module);
    m_lastWholeLook.reset();
}

ReaderWatch::Drained ReaderWatch::Drain(CK_FUNCTION_LIST_PTR module)
{
    // A module that never runs out of events is left after the bound; the slots' own state,
    // asked next, still tells what is in them.
    Drained drained;
    CK_SLOT_ID slot = 0;
    for (CK_ULONG count = 0; count < kMaxSlotEventsDrained; ++count) {
        drained.lastAnswer = module->C_WaitForSlotEvent(CKF_DONT_BLOCK, &slot, nullptr);
        if (drained.lastAnswer != CKR_OK)
            break;
        m_eventSlots.insert(slot);
        drained.events = true;
    }
    return drained;
}

std::set<CK_SLOT_ID> ReaderWatch::TakeEventSlots()
{
    return std::exchange(m_eventSlots, {});
}

bool ReaderWatch::TokenSlotsChanged(const std::set<CK_SLOT_ID>& now)
{
    // With no earlier set, {} counts as unchanged and {3} as changed.
    const bool changed = m_lastTokenSlots ? *m_lastTokenSlots != now : !now.empty();
    m_lastTokenSlots = now;
    return changed;
}
