#include "card/SlotList.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <new>

namespace {

// Room for the module's slot list, or null when there is not that much memory. The count is
// the module's word: the size is checked before it is multiplied, since the array form of new
// throws for a size that overflows even when asked not to throw.
std::unique_ptr<CK_SLOT_ID[]> AllocateSlotList(CK_ULONG count)
{
    if (count > std::numeric_limits<std::size_t>::max() / sizeof(CK_SLOT_ID))
        return nullptr;
    return std::unique_ptr<CK_SLOT_ID[]>(new (std::nothrow) CK_SLOT_ID[count]);
}

} // namespace

SlotList ListSlots(CK_FUNCTION_LIST_PTR module, CK_BBOOL withTokenOnly)
{
    SlotList list;
    list.result = module->C_GetSlotList(withTokenOnly, nullptr, &list.counted);
    if (list.result != CKR_OK || list.counted == 0)
        return list;

    list.m_ids = AllocateSlotList(list.counted);
    if (!list.m_ids) {
        list.result = CKR_HOST_MEMORY;
        return list;
    }
    CK_ULONG listed = list.counted;
    list.result = module->C_GetSlotList(withTokenOnly, list.m_ids.get(), &listed);
    if (list.result == CKR_OK)
        list.m_listed = std::min(listed, list.counted);
    return list;
}
