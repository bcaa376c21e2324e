/*
 * Places readers on slot ids, maps a slot id back to its reader and token, and encodes the
 * attribute values that objects carry. AssignSlots settles each reader's firstSlot; Locate and
 * SlotIds use that field without looking at placed, so they are meaningful only after it has
 * succeeded. Locate returns a reader and an index, which TokenHere turns into a token or null.
 * These pointers lead into the World's own storage and go stale when its readers vector
 * reallocates.
 */
#include "CardWorld.h"

#include <cstring>

namespace sim {

bool TokenObject::IsPrivate() const
{
    // A missing CKA_PRIVATE counts as public, the same answer FillObjectDefaults would write.
    const auto found = attributes.find(CKA_PRIVATE);
    return found != attributes.end() && found->second == BoolBytes(true);
}

Token* SlotLocation::TokenHere() const
{
    if (reader == nullptr || reader->placeholder || !reader->card) {
        return nullptr;
    }
    return &reader->card->tokens[tokenIndex];
}

namespace {

// The lowest sparse base at or above slot.
CK_SLOT_ID SparseBaseFrom(CK_SLOT_ID slot)
{
    // Below the first base the unsigned subtraction that follows would wrap.
    if (slot <= kSparseFirstSlot) {
        return kSparseFirstSlot;
    }
    // Rounds up to a whole stride: slot 60 gives (8 + 81) / 82 = 1, so base 134, and 134 itself
    // gives 163 / 82 = 1 and stays.
    const CK_SLOT_ID strides =
        (slot - kSparseFirstSlot + kSparseSlotStride - 1) / kSparseSlotStride;
    return kSparseFirstSlot + strides * kSparseSlotStride;
}

} // namespace

bool World::AssignSlots(std::string& error)
{
    CK_SLOT_ID nextFree =
        module.slotNumbering == SlotNumbering::Sparse ? kSparseFirstSlot : module.firstSlotId;
    // Numbering starts above the highest placed reader, so gaps are not filled: with a two-slot
    // reader placed at 5, the next consecutive one gets 7.
    for (const Reader& reader : readers) {
        if (reader.placed && reader.firstSlot + reader.SlotCount() > nextFree) {
            nextFree = reader.firstSlot + reader.SlotCount();
        }
    }
    std::map<CK_SLOT_ID, const Reader*> taken;
    for (Reader& reader : readers) {
        if (!reader.placed) {
            if (module.slotNumbering == SlotNumbering::Sparse) {
                nextFree = SparseBaseFrom(nextFree);
            }
            reader.firstSlot = nextFree;
            reader.placed = true;
            nextFree += reader.SlotCount();
        }
        for (CK_SLOT_ID slot = reader.firstSlot; slot < reader.firstSlot + reader.SlotCount();
             ++slot) {
            if (!taken.emplace(slot, &reader).second) {
                error = "slot " + std::to_string(slot) + " is claimed by two readers";
                return false;
            }
        }
    }
    return true;
}

std::optional<SlotLocation> World::Locate(CK_SLOT_ID slot)
{
    for (Reader& reader : readers) {
        if (slot >= reader.firstSlot && slot < reader.firstSlot + reader.SlotCount()) {
            return SlotLocation{&reader, slot - reader.firstSlot};
        }
    }
    return std::nullopt;
}

std::vector<CK_SLOT_ID> World::SlotIds(bool tokenPresentOnly) const
{
    std::vector<CK_SLOT_ID> slots;
    for (const Reader& reader : readers) {
        const bool tokens = !reader.placeholder && reader.card.has_value();
        if (tokenPresentOnly && !tokens) {
            continue;
        }
        for (CK_SLOT_ID slot = reader.firstSlot; slot < reader.firstSlot + reader.SlotCount();
             ++slot) {
            slots.push_back(slot);
        }
    }
    return slots;
}

void FillObjectDefaults(TokenObject& object)
{
    auto& attributes = object.attributes;
    attributes.try_emplace(CKA_TOKEN, BoolBytes(true));
    attributes.try_emplace(CKA_PRIVATE, BoolBytes(false));
    attributes.try_emplace(CKA_MODIFIABLE, BoolBytes(false));
    const auto objectClass = attributes.find(CKA_CLASS);
    // The defaults use try_emplace, so values the caller gave survive.
    if (objectClass != attributes.end() && objectClass->second == UlongBytes(CKO_CERTIFICATE)) {
        attributes.try_emplace(CKA_CERTIFICATE_TYPE, UlongBytes(CKC_X_509));
    }
}

Bytes UlongBytes(CK_ULONG value)
{
    Bytes bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

Bytes BoolBytes(bool value)
{
    return Bytes{static_cast<unsigned char>(value ? CK_TRUE : CK_FALSE)};
}

} // namespace sim
