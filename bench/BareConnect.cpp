/*
 * Makes the PKCS #11 calls of one card connect straight on the module's function list and tells
 * whether at least one certificate value was read. Control runs from initialisation and a check
 * with no slot connected, through the first slot holding a token and the id one above it, to a
 * second initialisation and a check of that first slot. The helpers share nothing but the module,
 * and a session lives only within one ReadApplication call.
 */
#include "BareConnect.h"

#include <optional>
#include <vector>

namespace {

constexpr CK_ULONG kSlotPollSize = 64;

// The connection check: the slot list, the slot events drained, and, while connected, the
// connected slot's information. Slot id 0 is a slot like any other (OpenSC's first).
void CheckConnection(CK_FUNCTION_LIST_PTR module, std::optional<CK_SLOT_ID> connectedSlot)
{
    CK_SLOT_ID slots[kSlotPollSize];
    CK_ULONG count = kSlotPollSize;
    module->C_GetSlotList(CK_FALSE, slots, &count);
    // Each CKR_OK takes one pending event off the module's queue; without blocking, an empty queue
    // ends the loop. The slot list is not read again, so its first element can receive the event's
    // slot id.
    while (module->C_WaitForSlotEvent(CKF_DONT_BLOCK, &slots[0], nullptr) == CKR_OK) {
    }
    if (connectedSlot) {
        CK_SLOT_INFO info{};
        module->C_GetSlotInfo(*connectedSlot, &info);
    }
}

void Initialise(CK_FUNCTION_LIST_PTR module)
{
    // The result is not looked at: a library already initialised answers with an error code, and
    // the sequence goes on.
    module->C_Initialize(nullptr);
    CK_ULONG count = 0;
    module->C_GetSlotList(CK_FALSE, nullptr, &count);
}

// The certificates of one application, read whole; how many were read.
int ReadApplication(CK_FUNCTION_LIST_PTR module, CK_SLOT_ID slot)
{
    CK_SESSION_HANDLE session = CK_INVALID_HANDLE;
    if (module->C_OpenSession(slot, CKF_SERIAL_SESSION, nullptr, nullptr, &session) != CKR_OK)
        return 0;

    CK_OBJECT_CLASS certificateClass = CKO_CERTIFICATE;
    CK_BBOOL onToken = CK_TRUE;
    CK_ATTRIBUTE searchTemplate[] = {
        {CKA_CLASS, &certificateClass, sizeof certificateClass},
        {CKA_TOKEN, &onToken, sizeof onToken},
    };
    std::vector<CK_OBJECT_HANDLE> handles;
    if (module->C_FindObjectsInit(session, searchTemplate, 2) == CKR_OK) {
        CK_OBJECT_HANDLE handle = CK_INVALID_HANDLE;
        CK_ULONG found = 0;
        // A successful search that has run out reports zero found, which ends the loop.
        while (module->C_FindObjects(session, &handle, 1, &found) == CKR_OK && found == 1)
            handles.push_back(handle);
        module->C_FindObjectsFinal(session);
    }

    int read = 0;
    std::vector<unsigned char> value;
    for (CK_OBJECT_HANDLE handle : handles) {
        CK_ATTRIBUTE attribute{CKA_VALUE, nullptr, 0};
        // With a null value pointer the module only fills in the length, which sizes the buffer
        // for the second call.
        if (module->C_GetAttributeValue(session, handle, &attribute, 1) != CKR_OK)
            continue;
        value.resize(attribute.ulValueLen);
        attribute.pValue = value.data();
        if (module->C_GetAttributeValue(session, handle, &attribute, 1) == CKR_OK)
            ++read;
    }
    module->C_CloseSession(session);
    return read;
}

} // namespace

bool BareConnect(CK_FUNCTION_LIST_PTR module)
{
    Initialise(module);
    CheckConnection(module, std::nullopt);

    CK_ULONG count = 0;
    if (module->C_GetSlotList(CK_TRUE, nullptr, &count) != CKR_OK || count == 0)
        return false;
    std::vector<CK_SLOT_ID> slots(count);
    // The card may have gone since the count was taken, so the count is tested again before the
    // first slot is used.
    if (module->C_GetSlotList(CK_TRUE, slots.data(), &count) != CKR_OK || count == 0)
        return false;
    const CK_SLOT_ID slot = slots.front();

    CK_SLOT_INFO slotInfo{};
    CK_TOKEN_INFO tokenInfo{};
    if (module->C_GetSlotInfo(slot, &slotInfo) != CKR_OK ||
        module->C_GetTokenInfo(slot, &tokenInfo) != CKR_OK)
        return false;
    CK_SLOT_INFO nextSlotInfo{};
    module->C_GetSlotInfo(slot + 1, &nextSlotInfo);
    int certificates = ReadApplication(module, slot);
    module->C_GetTokenInfo(slot + 1, &tokenInfo);
    // A slot that opens no session adds 0, so two certificates in the first slot alone still give
    // 2 and a true result.
    certificates += ReadApplication(module, slot + 1);
    module->C_GetSlotInfo(slot, &slotInfo);

    // The look that leaving the Welcome page takes, with the card now connected.
    Initialise(module);
    CheckConnection(module, slot);
    return certificates > 0;
}
