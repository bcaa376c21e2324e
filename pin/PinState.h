// What a certificate page says of its PIN, from the flags of the PIN's token.
#pragma once

#include <optional>

#include <wx/string.h>

#include <p11-kit/pkcs11.h>

// The page's line about the PIN and, when it is low or blocked, the PUK: "PIN1: 2 tries
// left", "PIN1: last try", "PIN1 is blocked: unblock it with the PUK", with "; PUK: last try"
// after it when the PUK runs low. The tries are read from the flags as the PIN operations
// read them. A token that raises no flag says nothing of the count, so neither does the
// line: "PIN1 is not blocked". pinName is "PIN1" or "PIN2" in the display language. Empty
// when the flags are unknown (the token's information was not read, or could not be).
wxString PinStateLine(std::optional<CK_FLAGS> tokenFlags, const wxString& pinName);

// The part of the line that counts the tries: "PIN1: 2 tries left", "PIN1: last try".
wxString PinTriesText(const wxString& pinName, int tries);

// Whether the line draws attention: a PIN or the PUK is low or blocked.
bool PinStateWarns(std::optional<CK_FLAGS> tokenFlags);
