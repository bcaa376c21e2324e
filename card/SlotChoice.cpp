#include "card/SlotChoice.h"

#include <span>

#include "card/Pkcs11Text.h"
#include "card/SlotList.h"

namespace {

// One card gives at most three slots with a token (its two applications and, with some
// middleware, a third); more than that means more than one card.
constexpr CK_ULONG kMostTokenSlotsOfOneCard = 3;

} // namespace

SlotChoice ChooseCardSlot(CK_FUNCTION_LIST_PTR module, const wxString& preferredReader)
{
    // A count that no memory can hold is told like any other failure to list the cards.
    const SlotList slotList = ListSlots(module, CK_TRUE);
    if (slotList.result != CKR_OK)
        return {SlotChoice::Outcome::ListingFailed, std::nullopt, slotList.result};
    if (slotList.counted == 0)
        return {SlotChoice::Outcome::NoCard, std::nullopt};
    const std::span<const CK_SLOT_ID> listed = slotList.Slots();

    if (!preferredReader.empty()) {
        for (CK_SLOT_ID slot : listed) {
            CK_SLOT_INFO info{};
            if (module->C_GetSlotInfo(slot, &info) != CKR_OK || !(info.flags & CKF_TOKEN_PRESENT))
                continue;
            if (ReaderName(info) == preferredReader)
                return {SlotChoice::Outcome::Chosen, slot};
        }
        return {SlotChoice::Outcome::NotOnPreferredReader, std::nullopt};
    }

    if (listed.size() > kMostTokenSlotsOfOneCard)
        return {SlotChoice::Outcome::SeveralCards, std::nullopt};
    // The only card left between the two listing calls: there is none to read any more.
    if (listed.empty())
        return {SlotChoice::Outcome::NoCard, std::nullopt};
    return {SlotChoice::Outcome::Chosen, listed.front()};
}
