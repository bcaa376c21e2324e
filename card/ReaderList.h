#pragma once

#include <vector>

#include <wx/string.h>

#include <p11-kit/pkcs11.h>

// The names of the readers the module knows, with or without a card, in the module's slot
// order: one entry for the consecutive slots of one reader, none for the middleware's hotplug
// placeholder. A failing call gives a shorter list, at worst an empty one; nothing is shown
// or logged.
std::vector<wxString> ListReaderNames(CK_FUNCTION_LIST_PTR module);
