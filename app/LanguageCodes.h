#pragma once

#include <wx/string.h>

// Display languages as the settings file stores them. The file keeps the language numbers
// of wxWidgets 2.9 (60 English (U.S.), 127 Latvian) so that settings written by earlier
// releases keep working; wxWidgets 3.2 numbers its languages differently, so every
// conversion between the stored code and the toolkit's identifier happens here.
namespace language {

constexpr int kEnglishUS = 60;
constexpr int kLatvian = 127;

// The toolkit's identifier of the language a stored code names. Codes other than the two
// above were put in the file by hand, in the same numbering, and name their language too;
// a number that numbering never gave is no language, which the locale cannot be set up for.
int ToToolkitLanguage(int storedCode);

// The stored code for a language the toolkit reports (the system's language): every Latvian
// variant is Latvian, everything else is English (U.S.).
int StoredCodeForSystemLanguage(int toolkitLanguage);

// The English description of a stored code, as the activity log writes it.
wxString EnglishDescription(int storedCode);

} // namespace language
