// Library, slot and token information, and slot events.
#include "Simulator.h"

#include "PaddedText.h"

namespace sim {
namespace {

constexpr char kManufacturer[] = "Orvanta";
constexpr char kLibraryDescription[] = "Simulated eID card middleware";
constexpr CK_VERSION kLibraryVersion{1, 0};
constexpr CK_VERSION kReaderVersion{1, 0};
constexpr CK_VERSION kCardVersion{2, 1};

// Builds the flags in two layers. The base is either the state's forced value, taken whole so that
// pinpad, write protection and PIN state no longer count, or the value worked out from reader,
// card and token. The clear and set bits then apply to both kinds of base, set last: base 5, clear
// 1, set 2 gives 6, and a bit named in both ends up set.
CK_FLAGS TokenFlags(const Reader& reader, const Card& card, const Token& token)
{
    CK_FLAGS flags = 0;
    if (token.forcedFlags) {
        flags = *token.forcedFlags;
    } else {
        // A personalised eID token: initialised, its PIN set, and the holder's keys usable
        // only after a login.
        flags = CKF_TOKEN_INITIALIZED | CKF_USER_PIN_INITIALIZED | CKF_LOGIN_REQUIRED;
        if (reader.pinpad) {
            flags |= CKF_PROTECTED_AUTHENTICATION_PATH;
        }
        if (token.writeProtected) {
            flags |= CKF_WRITE_PROTECTED;
        }
        flags |= StateFlags(token.userPin, kUserPinFlags, card.pinFlags) |
                 StateFlags(card.puk, kSoPinFlags, card.pinFlags);
    }
    return (flags & ~token.forcedClearBits) | token.forcedSetBits;
}

} // namespace

CK_RV Simulator::GetInfo(CK_INFO_PTR info)
{
    const Lock lock(m_mutex);
    // The initialised check comes before the argument check, so a null pointer passed before
    // initialisation is answered with CKR_CRYPTOKI_NOT_INITIALIZED. The other entry points here
    // keep the same order.
    if (!m_initialized) {
        return CKR_CRYPTOKI_NOT_INITIALIZED;
    }
    if (info == nullptr) {
        return CKR_ARGUMENTS_BAD;
    }
    info->cryptokiVersion = CK_VERSION{2, 20};
    FillPadded(info->manufacturerID, kManufacturer);
    info->flags = 0;
    FillPadded(info->libraryDescription, kLibraryDescription);
    info->libraryVersion = kLibraryVersion;
    return CKR_OK;
}

// Follows the two-call pattern: ask for the count with null slots, then call again with a buffer.
// With three slots, a null buffer yields count 3, a count of 2 yields CKR_BUFFER_TOO_SMALL with
// count raised to 3 and nothing copied, and a count of 5 copies three ids and lowers count to 3.
CK_RV Simulator::GetSlotList(CK_BBOOL tokenPresent, CK_SLOT_ID_PTR slots, CK_ULONG_PTR count)
{
    const Lock lock(m_mutex);
    if (!m_initialized) {
        return CKR_CRYPTOKI_NOT_INITIALIZED;
    }
    if (count == nullptr) {
        return CKR_ARGUMENTS_BAD;
    }
    // The list is taken afresh on each call, so the size told by an earlier call may no longer
    // hold and has to be compared again below.
    const std::vector<CK_SLOT_ID> ids = m_world->SlotIds(tokenPresent != CK_FALSE);
    if (slots == nullptr) {
        *count = ids.size();
        return CKR_OK;
    }
    if (*count < ids.size()) {
        *count = ids.size();
        return CKR_BUFFER_TOO_SMALL;
    }
    std::copy(ids.begin(), ids.end(), slots);
    *count = ids.size();
    return CKR_OK;
}

CK_RV Simulator::GetSlotInfo(CK_SLOT_ID slot, CK_SLOT_INFO_PTR info)
{
    const Lock lock(m_mutex);
    if (!m_initialized) {
        return CKR_CRYPTOKI_NOT_INITIALIZED;
    }
    if (info == nullptr) {
        return CKR_ARGUMENTS_BAD;
    }
    const auto location = m_world->Locate(slot);
    if (!location) {
        return CKR_SLOT_ID_INVALID;
    }
    const Reader& reader = *location->reader;
    FillPadded(info->slotDescription, reader.name, reader.namePadding);
    FillPadded(info->manufacturerID, kManufacturer);
    info->flags = CKF_REMOVABLE_DEVICE;
    // A placeholder stands for a slot with no physical reader behind it, so it is listed without
    // the hardware flag.
    if (!reader.placeholder) {
        info->flags |= CKF_HW_SLOT;
    }
    if (location->TokenHere() != nullptr) {
        info->flags |= CKF_TOKEN_PRESENT;
    }
    info->hardwareVersion = kReaderVersion;
    info->firmwareVersion = kReaderVersion;
    return CKR_OK;
}

// Neither locks nor checks initialisation: the caller does both first, as GetTokenInfo does. The
// order of the tests matters, because the card may be dereferenced for the recognised test only
// once TokenHere has shown that a token is there.
CK_RV Simulator::CheckTokenSlot(CK_SLOT_ID slot)
{
    const auto location = m_world->Locate(slot);
    if (!location) {
        return CKR_SLOT_ID_INVALID;
    }
    if (location->TokenHere() == nullptr) {
        return CKR_TOKEN_NOT_PRESENT;
    }
    if (!location->reader->card->recognised) {
        return CKR_TOKEN_NOT_RECOGNIZED;
    }
    return CKR_OK;
}

CK_RV Simulator::GetTokenInfo(CK_SLOT_ID slot, CK_TOKEN_INFO_PTR info)
{
    const Lock lock(m_mutex);
    if (!m_initialized) {
        return CKR_CRYPTOKI_NOT_INITIALIZED;
    }
    if (info == nullptr) {
        return CKR_ARGUMENTS_BAD;
    }
    if (const CK_RV rv = CheckTokenSlot(slot); rv != CKR_OK) {
        return rv;
    }
    // The location and token are used without a check because CheckTokenSlot has just accepted the
    // slot and the lock is still held, so the world cannot have changed in between.
    const auto location = m_world->Locate(slot);
    const Token* token = location->TokenHere();
    const Reader& reader = *location->reader;
    const Card& card = *reader.card;
    FillPadded(info->label, token->label, token->labelPadding);
    FillPadded(info->manufacturerID, card.manufacturer);
    FillPadded(info->model, card.model);
    FillPadded(info->serialNumber, card.serialNumber);
    info->flags = TokenFlags(reader, card, *token);
    info->ulMaxSessionCount = CK_EFFECTIVELY_INFINITE;
    info->ulSessionCount = SessionCount(slot, false);
    info->ulMaxRwSessionCount = CK_EFFECTIVELY_INFINITE;
    info->ulRwSessionCount = SessionCount(slot, true);
    info->ulMaxPinLen = token->userPin.maxLength;
    info->ulMinPinLen = token->userPin.minLength;
    info->ulTotalPublicMemory = CK_UNAVAILABLE_INFORMATION;
    info->ulFreePublicMemory = CK_UNAVAILABLE_INFORMATION;
    info->ulTotalPrivateMemory = CK_UNAVAILABLE_INFORMATION;
    info->ulFreePrivateMemory = CK_UNAVAILABLE_INFORMATION;
    info->hardwareVersion = kCardVersion;
    info->firmwareVersion = kCardVersion;
    // The card has no clock, so the time field carries no meaning.
    FillPadded(info->utcTime, "");
    return CKR_OK;
}

// Only polling is offered: a call that waits for a card would hold the module, and the
// program never waits. Without CKF_DONT_BLOCK the answer is CKR_FUNCTION_NOT_SUPPORTED, and
// so it is always from a module that keeps no events.
CK_RV Simulator::WaitForSlotEvent(CK_FLAGS flags, CK_SLOT_ID_PTR slot, CK_VOID_PTR reserved)
{
    const Lock lock(m_mutex);
    if (!m_initialized) {
        return CKR_CRYPTOKI_NOT_INITIALIZED;
    }
    // Tested before the arguments, so a module without events gives the same answer even to a null
    // slot pointer.
    if (m_world->module.slotEvents == SlotEvents::Unsupported) {
        return CKR_FUNCTION_NOT_SUPPORTED;
    }
    if (slot == nullptr || reserved != nullptr) {
        return CKR_ARGUMENTS_BAD;
    }
    if ((flags & CKF_DONT_BLOCK) == 0) {
        return CKR_FUNCTION_NOT_SUPPORTED;
    }
    // Queued events go out first, oldest first, and each is removed once reported. Only an empty
    // queue falls back to the endless event, which is not used up: every later poll names the same
    // slot again while it stays set. Zero means there is none.
    if (m_slotEvents.empty()) {
        if (m_endlessSlotEvents != 0) {
            *slot = m_endlessSlotEvents;
            return CKR_OK;
        }
        return CKR_NO_EVENT;
    }
    *slot = m_slotEvents.front();
    m_slotEvents.pop_front();
    return CKR_OK;
}

} // namespace sim
