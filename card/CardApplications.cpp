#include "card/CardApplications.h"

#include <limits>

#include "card/Pkcs11Text.h"

namespace {

bool NextSlotOnSameReader(CK_FUNCTION_LIST_PTR module, CK_SLOT_ID slot, const wxString& readerName)
{
    if (slot == std::numeric_limits<CK_SLOT_ID>::max())
        return false;
    CK_SLOT_INFO next{};
    if (module->C_GetSlotInfo(slot + 1, &next) != CKR_OK)
        return false;
    return ReaderName(next) == readerName;
}

} // namespace

CardApplications LocateCardApplications(CK_FUNCTION_LIST_PTR module, CK_SLOT_ID slot,
                                        const wxString& readerName, const wxString& tokenLabel)
{
    if (!NextSlotOnSameReader(module, slot, readerName))
        return {slot, slot};
    // The card's first slot normally holds PIN1's application; a card that lists its
    // signature application first is read the other way round.
    if (tokenLabel.EndsWith(kSignaturePinSuffix))
        return {slot + 1, slot};
    return {slot, slot + 1};
}
