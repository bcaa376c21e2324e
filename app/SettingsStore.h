#pragma once

#include <wx/string.h>

class wxFileConfig;

// The settings store of the application, on the user's settings file. A file that the store
// could not write back as it found it is left alone: one that cannot be opened, that is no
// UTF-8 text or holds NULs, that is larger than a settings file ever grows, or that has an
// entry without a name, on which the store trips. The run then works on the defaults, in
// memory, and writes nothing; the store would otherwise replace the user's file at exit by
// the little it understood of it.
wxFileConfig* OpenSettingsStore(const wxString& appName, const wxString& vendorName);
