#pragma once

#include "Pin.h"

#include <p11-kit/pkcs11.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sim {

using Bytes = std::vector<unsigned char>;

// One object on a token, as the attributes that C_GetAttributeValue hands out. The handle
// is given when the object enters the module and is never reused.
struct TokenObject
{
    CK_OBJECT_HANDLE handle = 0;
    std::map<CK_ATTRIBUTE_TYPE, Bytes> attributes;
    // Attributes the module keeps to itself: their value is never given out, not even its
    // length.
    std::set<CK_ATTRIBUTE_TYPE> sensitive;

    bool IsPrivate() const;
};

// How a PKCS#11 text field is filled after its text. The standard asks for blanks; some
// modules pad with NULs.
enum class Padding
{
    Blanks,
    Nuls
};

// One PKCS#11 token of a card, that is one PIN application.
struct Token
{
    std::string label;
    Padding labelPadding = Padding::Blanks;
    Pin userPin;
    bool writeProtected = false;
    // Replaces the flags C_GetTokenInfo reports, so tests can show combinations that a
    // sound card never produces.
    std::optional<CK_FLAGS> forcedFlags;
    // Bits set or cleared in whatever would be reported otherwise; the rest stay live.
    CK_FLAGS forcedSetBits = 0;
    CK_FLAGS forcedClearBits = 0;
    std::vector<TokenObject> objects;
};

// When the PUK given to C_Login(CKU_SO) reaches the card. Some middleware only notes it
// and sends it with the new PIN when C_InitPIN unblocks.
enum class PukCheck
{
    AtLogin,
    AtInitPin
};

// An eID card: the PIN1 application, the PIN2 (signature) application and one PUK that
// unblocks either of them. A card in a three-slot reader shows a third application too.
struct Card
{
    static constexpr std::size_t kPin1Token = 0;
    static constexpr std::size_t kPin2Token = 1;
    static constexpr std::size_t kExtraToken = 2;
    static constexpr std::size_t kMaxTokens = 3;

    std::string manufacturer = "Orvanta";
    std::string model = "eID v2";
    std::string serialNumber = "0000000000000001";
    Pin puk;
    std::array<Token, kMaxTokens> tokens;
    // How this card's middleware behaves; the defaults are those of a by-the-book module.
    PinFlagStyle pinFlags = PinFlagStyle::Exclusive;
    PukCheck pukCheckedAt = PukCheck::AtLogin;
    WrongLength wrongLength = WrongLength::LengthRange;
    // A card the middleware does not know: present in its slots, but no token to use.
    bool recognised = true;
};

// What the holder does on a pinpad reader's keypad for one PIN operation.
struct KeypadEntry
{
    enum class Kind
    {
        Digits,
        Cancel,
        Timeout,
        NotSupported
    };
    Kind kind = Kind::Digits;
    std::string first;  // the PIN, the current PIN for a change, the new PIN for an unblock
    std::string second; // the new PIN for a change
};

// A card reader, presenting consecutive slots (two by default) whether or not a card is in
// it, or the hotplug placeholder, which presents one slot that never holds a token.
struct Reader
{
    std::string name;
    Padding namePadding = Padding::Blanks;
    bool pinpad = false;
    bool placeholder = false;
    // The reader's first slot id. Any id is one, 0 included: a reader whose state names none
    // is given its place by the world (placed stays false until then).
    CK_SLOT_ID firstSlot = 0;
    bool placed = false;
    CK_SLOT_ID slotCount = 2; // one token of a card per slot
    std::optional<Card> card;
    std::deque<KeypadEntry> keypad;
    std::chrono::milliseconds keypadDelay{0};
    // While held, a keypad entry does not complete: tests decide when the holder is done.
    bool keypadHeld = false;

    CK_SLOT_ID SlotCount() const { return placeholder ? 1 : slotCount; }
};

inline constexpr char kPlaceholderDescription[] = "Virtual hotplug slot";

// Where a slot id leads: its reader and, for a reader's slot, which token of a card sits
// there.
struct SlotLocation
{
    Reader* reader = nullptr;
    std::size_t tokenIndex = 0;

    Token* TokenHere() const;
};

// Whether C_WaitForSlotEvent hands out insertions and removals, or never does, so that a
// change shows only in the slots' CKF_TOKEN_PRESENT.
enum class SlotEvents
{
    Queued,
    Unsupported
};

// What becomes of the sessions of a card that leaves: closed (their handles are invalid),
// or kept as dead sessions that answer CKR_DEVICE_REMOVED until the application closes them.
enum class RemovedSessions
{
    Closed,
    DeviceRemoved
};

// How the world numbers the readers a state does not place: one after the other from the
// module's first slot id, or each reader at a base of its own far from the last, as OpenSC
// (0, 4, 8...) and p11-kit's mock module (52, 134) do, so that code counting on small or
// consecutive ids shows itself.
enum class SlotNumbering
{
    Consecutive,
    Sparse
};

// Sparse numbering puts reader i at kSparseFirstSlot + i * kSparseSlotStride, or at the
// next such base above the readers a state placed itself.
inline constexpr CK_SLOT_ID kSparseFirstSlot = 52;
inline constexpr CK_SLOT_ID kSparseSlotStride = 82;

// How the module as a whole behaves where real modules differ.
struct ModuleBehaviour
{
    SlotEvents slotEvents = SlotEvents::Queued;
    RemovedSessions removedSessions = RemovedSessions::Closed;
    SlotNumbering slotNumbering = SlotNumbering::Consecutive;
    // Where consecutive ids of readers placed by the world start. Middleware such as OpenSC
    // and SoftHSM2 gives the first reader's card slot 0.
    CK_SLOT_ID firstSlotId = 1;
};

// The readers and cards the module presents.
struct World
{
    std::vector<Reader> readers;
    ModuleBehaviour module;

    // Gives every reader without a first slot the next free ids in reader order, after
    // those the state placed: from the module's first slot id, or at the next sparse base.
    // False, with a reason, when two readers claim the same slot.
    bool AssignSlots(std::string& error);

    std::optional<SlotLocation> Locate(CK_SLOT_ID slot);
    // All slot ids in reader order, or only those holding a token.
    std::vector<CK_SLOT_ID> SlotIds(bool tokenPresentOnly) const;
};

// Adds what a middleware states for every object of its class and the caller did not
// give: on the token, public, not modifiable, and X.509 for a certificate.
void FillObjectDefaults(TokenObject& object);

// The attribute value of a CK_ULONG or CK_BBOOL as a token stores it.
Bytes UlongBytes(CK_ULONG value);
Bytes BoolBytes(bool value);

} // namespace sim
