#pragma once

#include <optional>

#include <wx/string.h>

#include <p11-kit/pkcs11.h>

class ReaderWatch;

// Whether the card the window shows in cardSlot is still the one to show. Lists the slots
// (which lets the module notice readers and cards that came or went) and drains its slot
// events whether or not a card is connected; then the connection stands when no event came
// for its slot since the watch's last answer, whether this check drained it or a look of the
// watch did, the slot still holds a token and, with a preferred reader, that token is on it.
// With no card connected the answer is false.
bool ConnectionStands(CK_FUNCTION_LIST_PTR module, ReaderWatch& watch,
                      std::optional<CK_SLOT_ID> cardSlot, const wxString& preferredReader);

// Whether the slot's reader, asked once more, is the preferred reader.
bool IsOnReader(CK_FUNCTION_LIST_PTR module, CK_SLOT_ID slot, const wxString& readerName);
