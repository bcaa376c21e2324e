#pragma once

#include <memory>
#include <span>

#include <p11-kit/pkcs11.h>

// The module's list of slots, read the PKCS#11 way: count, make room, list.
struct SlotList
{
    // CKR_OK, the answer of the call that failed, or CKR_HOST_MEMORY when the count the
    // module gave cannot be held.
    CK_RV result = CKR_OK;
    // What the first call counted. Zero means the list was not asked for at all.
    CK_ULONG counted = 0;

    std::span<const CK_SLOT_ID> Slots() const { return {m_ids.get(), m_listed}; }

private:
    friend SlotList ListSlots(CK_FUNCTION_LIST_PTR module, CK_BBOOL withTokenOnly);
    std::unique_ptr<CK_SLOT_ID[]> m_ids;
    // Never more than was counted: a slot may go between the two calls.
    CK_ULONG m_listed = 0;
};

SlotList ListSlots(CK_FUNCTION_LIST_PTR module, CK_BBOOL withTokenOnly);
