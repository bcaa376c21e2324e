#pragma once

#include <wx/string.h>

// Overwrites the characters of a string that held a secret, then empties it, so that the
// secret does not linger in freed memory.
void WipeString(wxString& text);
