#include "card/ConnectionCheck.h"

#include <set>

#include "card/Pkcs11Text.h"
#include "card/ReaderWatch.h"

namespace {

// As many slots as the check lists in one go: it needs the listing's side effect, not the ids.
constexpr CK_ULONG kSlotListSize = 64;

} // namespace

bool ConnectionStands(CK_FUNCTION_LIST_PTR module, ReaderWatch& watch,
                      std::optional<CK_SLOT_ID> cardSlot, const wxString& preferredReader)
{
    CK_SLOT_ID slots[kSlotListSize];
    CK_ULONG slotCount = kSlotListSize;
    module->C_GetSlotList(CK_FALSE, slots, &slotCount);

    // Any insertion or removal in the connected slot since the last answer means the card
    // there may not be the one shown.
    watch.DrainEvents(module);
    const std::set<CK_SLOT_ID> eventSlots = watch.TakeEventSlots();
    if (!cardSlot || eventSlots.contains(*cardSlot))
        return false;
    CK_SLOT_INFO info{};
    if (module->C_GetSlotInfo(*cardSlot, &info) != CKR_OK || !(info.flags & CKF_TOKEN_PRESENT))
        return false;
    return preferredReader.empty() || ReaderName(info) == preferredReader;
}

bool IsOnReader(CK_FUNCTION_LIST_PTR module, CK_SLOT_ID slot, const wxString& readerName)
{
    CK_SLOT_INFO info{};
    return module->C_GetSlotInfo(slot, &info) == CKR_OK && ReaderName(info) == readerName;
}
