#pragma once

#include "Pin.h"

#include <p11-kit/pkcs11.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <optional>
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

    bool IsPrivate() const;
};

// One PKCS#11 token of a card, that is one PIN application.
struct Token
{
    std::string label;
    Pin userPin;
    // Replaces the flags C_GetTokenInfo reports, so tests can show combinations that a
    // sound card never produces.
    std::optional<CK_FLAGS> forcedFlags;
    std::vector<TokenObject> objects;
};

// An eID card: the PIN1 application, the PIN2 (signature) application and one PUK that
// unblocks either of them.
struct Card
{
    static constexpr std::size_t kPin1Token = 0;
    static constexpr std::size_t kPin2Token = 1;

    std::string manufacturer = "Orvanta";
    std::string model = "eID v2";
    std::string serialNumber = "0000000000000001";
    Pin puk;
    std::array<Token, 2> tokens;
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

// A card reader, presenting two consecutive slots whether or not a card is in it, or the
// hotplug placeholder, which presents one slot that never holds a token.
struct Reader
{
    std::string name;
    bool pinpad = false;
    bool placeholder = false;
    CK_SLOT_ID firstSlot = 0; // 0 until the world gives it its place
    std::optional<Card> card;
    std::deque<KeypadEntry> keypad;
    std::chrono::milliseconds keypadDelay{0};
    // While held, a keypad entry does not complete: tests decide when the holder is done.
    bool keypadHeld = false;

    CK_SLOT_ID SlotCount() const { return placeholder ? 1 : 2; }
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

// The readers and cards the module presents.
struct World
{
    std::vector<Reader> readers;

    // Gives every reader without a first slot the next free ids (reader i of a plain list
    // gets 2i+1 and 2i+2). False, with a reason, when two readers claim the same slot.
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
