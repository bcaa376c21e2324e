#pragma once

#include <optional>

#include <p11-kit/pkcs11.h>

// How many tries a card has left for a PIN, as its token flags tell. The flags are read in
// the order final try, count low, locked, so a token that raises a low-count flag together
// with the locked flag still gets its last tries offered.
//
// nullopt: the PIN is blocked.
std::optional<int> UserPinTriesLeft(CK_FLAGS tokenFlags); // PIN1 or PIN2
std::optional<int> PukTriesLeft(CK_FLAGS tokenFlags);     // the security officer's PIN

// Whether the flags say anything of the PIN's count: a token that raises none of its state
// flags (OpenSC's, until the last try) may have lost tries all the same.
bool UserPinCountReported(CK_FLAGS tokenFlags);

// The tries offered when the token cannot be asked.
inline constexpr int kTriesWhenUnknown = 3;
