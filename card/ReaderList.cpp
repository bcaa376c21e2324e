#include "card/ReaderList.h"

#include <algorithm>
#include <memory>
#include <span>

#include "card/Pkcs11Text.h"
#include "card/SlotListAllocation.h"

namespace {

// The slot some middleware keeps for readers plugged in later; it is no reader to choose.
const wxString kHotplugSlotName = "Virtual hotplug slot";

} // namespace

std::vector<wxString> ListReaderNames(CK_FUNCTION_LIST_PTR module)
{
    std::vector<wxString> names;

    CK_ULONG slotCount = 0;
    if (module->C_GetSlotList(CK_FALSE, nullptr, &slotCount) != CKR_OK || slotCount == 0)
        return names;
    std::unique_ptr<CK_SLOT_ID[]> slots = AllocateSlotList(slotCount);
    if (!slots)
        return names;
    const CK_ULONG listSize = slotCount;
    if (module->C_GetSlotList(CK_FALSE, slots.get(), &slotCount) != CKR_OK)
        return names;
    // A reader may have gone between the two calls; never read past what was listed.
    const std::span<const CK_SLOT_ID> listed(slots.get(), std::min(slotCount, listSize));

    for (CK_SLOT_ID slot : listed) {
        CK_SLOT_INFO info{};
        if (module->C_GetSlotInfo(slot, &info) != CKR_OK)
            continue;
        const wxString name = ReaderName(info);
        if (name == kHotplugSlotName)
            continue;
        // A reader presents each application of its card in a slot of its own, all under
        // the reader's name, and the module lists them one after the other.
        if (!names.empty() && names.back() == name)
            continue;
        names.push_back(name);
    }
    return names;
}
