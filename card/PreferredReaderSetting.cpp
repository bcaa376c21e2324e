/*
 * Reads the stored reader name and lets it through only if ReaderName could have produced it;
 * otherwise the answer is empty.
 */
#include "card/PreferredReaderSetting.h"

#include <wx/config.h>

#include "card/Pkcs11Text.h"

namespace {

constexpr std::size_t kSlotDescriptionSize = sizeof(CK_SLOT_INFO::slotDescription);

} // namespace

bool CouldBeReaderName(const wxString& text)
{
    // FromPaddedUtf8 strips trailing blanks, so a text ending in one could never equal a reader's
    // name.
    if (text.length() > kSlotDescriptionSize || text.EndsWith(" "))
        return false;
    for (wxUniChar character : text) {
        if (IsControlCharacter(character))
            return false;
    }
    return true;
}

wxString ReadPreferredReader(const wxConfigBase& config)
{
    const wxString stored = config.Read("PreferedReader", wxEmptyString);
    return CouldBeReaderName(stored) ? stored : wxString();
}
