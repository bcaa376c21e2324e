#pragma once

#include <wx/string.h>

class wxConfigBase;
class wxFileConfig;

// The settings store of the application, on the user's settings file.
struct SettingsStore
{
    wxFileConfig* store;
    // Empty when the store writes the settings back to the file when it is released. Else why
    // it will not, in the words of the activity log: "the settings file "<path>" has an entry
    // without a name".
    wxString notKeptBecause;
};

// A file that the store could not write back as it found it is left alone: one that cannot be
// opened, that is no file, that is no UTF-8 text, that has an entry without a name (on which
// the store trips) or that is larger than a settings file ever grows. The store would
// otherwise replace the user's file at exit by the little it understood of it. The run then
// works in memory, on what of the file can be read safely: its well-formed entries, so that
// the holder's language and reader still hold; and writes nothing.
SettingsStore OpenSettingsStore(const wxString& appName, const wxString& vendorName);

// Settings > Type PINs on the computer: whether the holder types PINs and the PUK on the
// computer's keyboard even where the token reports a keypad on the reader. Off unless the
// store holds it on.
bool ReadTypePinsOnComputer(const wxConfigBase& config);
void WriteTypePinsOnComputer(wxConfigBase& config, bool on);

// Settings > Follow the card reader: whether the main window watches the readers and shows
// the card put in, clears itself when it is taken out and reads a card put in its place. On
// unless the store holds it off.
bool ReadFollowCardReader(const wxConfigBase& config);
void WriteFollowCardReader(wxConfigBase& config, bool on);
