#include "card/ReaderList.h"

#include "card/Pkcs11Text.h"
#include "card/SlotList.h"

namespace {

// The slot some middleware keeps for readers plugged in later; it is no reader to choose.
const wxString kHotplugSlotName = "Virtual hotplug slot";

} // namespace

std::vector<wxString> ListReaderNames(CK_FUNCTION_LIST_PTR module)
{
    std::vector<wxString> names;

    const SlotList slotList = ListSlots(module, CK_FALSE);
    if (slotList.result != CKR_OK)
        return names;

    for (CK_SLOT_ID slot : slotList.Slots()) {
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
