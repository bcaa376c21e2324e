// How many answers the program takes from loops that only the module ends. A module that
// keeps answering CKR_OK would otherwise hold the window for ever.
#pragma once

#include <p11-kit/pkcs11.h>

// A card's insertion or removal raises one event per slot of its reader; a desk with a few
// readers and a card changed a few times between two looks gives a few dozen at most. 256 is
// far above that, and draining that many takes well under a second.
inline constexpr CK_ULONG kMaxSlotEventsDrained = 256;

// An eID application holds a handful of certificates (the holder's and its issuers'); even a
// token packed full could not store 256 of them.
inline constexpr CK_ULONG kMaxCertificateObjects = 256;
