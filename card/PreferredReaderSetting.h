#pragma once

#include <wx/string.h>

class wxConfigBase;

// The preferred reader kept in the settings, empty for none. A stored text that no reader
// could have as its name is taken as no preference: card discovery would otherwise refuse
// every card with "no card on the selected reader" until the holder found the setting.
wxString ReadPreferredReader(const wxConfigBase& config);

// Whether a reader could have this text as its name, as ReaderName gives names: at most one
// character for each of the 64 bytes of a slot description, no control character, no
// trailing blank.
bool CouldBeReaderName(const wxString& text);
