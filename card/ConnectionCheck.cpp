// Whether the card the window shows is still the one to show: card discovery and the
// preferred-reader choice both start from this check.

#include "card/Cryptoki.h"
#include "card/ModuleLoopBounds.h"
#include "card/Pkcs11Text.h"
#include "gui/MyKelvaneFrame.h"

namespace {

// As many slot events as are drained in one go: the event poll writes only the first entry.
constexpr CK_ULONG kSlotPollSize = 64;

} // namespace

void MyKelvaneFrame::DropConnection()
{
    m_connection.reset();
    ResetToNotConnected();
}

void MyKelvaneFrame::DropStaleConnection()
{
    CK_FUNCTION_LIST_PTR module = m_cryptokiRef->m_functionList;

    // Listing the slots lets the module notice readers and cards that came or went.
    CK_SLOT_ID slots[kSlotPollSize];
    CK_ULONG slotCount = kSlotPollSize;
    module->C_GetSlotList(CK_FALSE, slots, &slotCount);

    // Any insertion or removal in the connected slot since the last look means the card
    // there may not be the one shown. A module that never runs out of events is left after
    // the bound, with the card checks below still to make.
    for (CK_ULONG drained = 0;
         drained < kMaxSlotEventsDrained &&
         module->C_WaitForSlotEvent(CKF_DONT_BLOCK, &slots[0], nullptr) == CKR_OK;
         ++drained) {
        if (m_connection && slots[0] == m_connection->cardSlot)
            DropConnection();
    }

    if (!m_connection)
        return;
    CK_SLOT_INFO info{};
    if (module->C_GetSlotInfo(m_connection->cardSlot, &info) != CKR_OK ||
        !(info.flags & CKF_TOKEN_PRESENT)) {
        DropConnection();
    } else if (!m_preferredReader.empty() && ReaderName(info) != m_preferredReader) {
        DropConnection();
    }
}
