#pragma once

#include <optional>

#include <p11-kit/pkcs11.h>

#include "card/CardApplications.h"

// The card the main window shows: the slot card discovery chose, and where card reading found
// the card's PIN applications. The window's connection (card/CardConnector.h) holds it as an
// optional value, and whether it holds one is whether it is connected: a slot id says nothing
// about that, since any id, 0 as much as any other, can be a card's slot.
struct CardConnection
{
    CK_SLOT_ID cardSlot;
    CardApplications applications;
    // The flags of the PIN1 and PIN2 applications' tokens as card reading found them (the
    // state of each PIN and of the PUK); nullopt where reading did not ask that token.
    std::optional<CK_FLAGS> pin1TokenFlags;
    std::optional<CK_FLAGS> pin2TokenFlags;
};
