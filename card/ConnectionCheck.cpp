#include "card/ConnectionCheck.h"

#include "card/ModuleLoopBounds.h"
#include "card/Pkcs11Text.h"

namespace {

// As many slot events as are drained in one go: the event poll writes only the first entry.
constexpr CK_ULONG kSlotPollSize = 64;

} // namespace

bool ConnectionStands(CK_FUNCTION_LIST_PTR module, std::optional<CK_SLOT_ID> cardSlot,
                      const wxString& preferredReader)
{
    CK_SLOT_ID slots[kSlotPollSize];
    CK_ULONG slotCount = kSlotPollSize;
    module->C_GetSlotList(CK_FALSE, slots, &slotCount);

    // Any insertion or removal in the connected slot since the last look means the card
    // there may not be the one shown. A module that never runs out of events is left after
    // the bound, with the card checks below still to make.
    bool eventInCardSlot = false;
    for (CK_ULONG drained = 0;
         drained < kMaxSlotEventsDrained &&
         module->C_WaitForSlotEvent(CKF_DONT_BLOCK, &slots[0], nullptr) == CKR_OK;
         ++drained) {
        if (cardSlot && slots[0] == *cardSlot)
            eventInCardSlot = true;
    }

    if (!cardSlot || eventInCardSlot)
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
