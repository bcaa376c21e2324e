#include "app/LanguageCodes.h"

#include <wx/intl.h>

namespace language {

int ToToolkitLanguage(int storedCode)
{
    switch (storedCode) {
    case kEnglishUS:
        return wxLANGUAGE_ENGLISH_US;
    case kLatvian:
        return wxLANGUAGE_LATVIAN;
    default:
        return storedCode;
    }
}

int StoredCodeForSystemLanguage(int toolkitLanguage)
{
    // The system's language comes back with its region when the environment names one
    // (lv_LV gives Latvian (Latvia)).
    if (toolkitLanguage == wxLANGUAGE_LATVIAN || toolkitLanguage == wxLANGUAGE_LATVIAN_LATVIA)
        return kLatvian;
    return kEnglishUS;
}

wxString EnglishDescription(int storedCode)
{
    // wxWidgets 3.2 calls English (U.S.) "English (United States)"; the log keeps the older
    // wording.
    switch (storedCode) {
    case kEnglishUS:
        return "English (U.S.)";
    case kLatvian:
        return "Latvian";
    default:
        return wxLocale::GetLanguageName(ToToolkitLanguage(storedCode));
    }
}

} // namespace language
