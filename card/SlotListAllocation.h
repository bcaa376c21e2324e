#pragma once

#include <cstddef>
#include <limits>
#include <memory>
#include <new>

#include <p11-kit/pkcs11.h>

// Room for the module's slot list, or null when there is not that much memory. The count is
// the module's word: the size is checked before it is multiplied, since the array form of new
// throws for a size that overflows even when asked not to throw.
inline std::unique_ptr<CK_SLOT_ID[]> AllocateSlotList(CK_ULONG count)
{
    if (count > std::numeric_limits<std::size_t>::max() / sizeof(CK_SLOT_ID))
        return nullptr;
    return std::unique_ptr<CK_SLOT_ID[]>(new (std::nothrow) CK_SLOT_ID[count]);
}
