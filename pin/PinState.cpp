/*
 * Turns a token's flags into the text about its PIN and PUK, and into whether that text deserves
 * attention. The PUK's part is worked out first, because a blocked PUK changes the advice given
 * for a blocked PIN. Both results test the same two flag masks, so a warning goes with a line that
 * reports a low or blocked state.
 */
#include "pin/PinState.h"

#include <wx/intl.h>
#include <wx/translation.h>

#include "pin/PinTries.h"

namespace {

constexpr CK_FLAGS kUserPinStateFlags =
    CKF_USER_PIN_COUNT_LOW | CKF_USER_PIN_FINAL_TRY | CKF_USER_PIN_LOCKED;
constexpr CK_FLAGS kPukStateFlags = CKF_SO_PIN_COUNT_LOW | CKF_SO_PIN_FINAL_TRY | CKF_SO_PIN_LOCKED;

// Nothing when the PUK's flags say nothing: a PUK with all its tries is no news.
wxString PukPart(CK_FLAGS tokenFlags)
{
    if ((tokenFlags & kPukStateFlags) == 0)
        return wxString();
    const std::optional<int> tries = PukTriesLeft(tokenFlags);
    if (!tries)
        return _("PUK is blocked");
    return PinTriesText(_("PUK"), *tries);
}

} // namespace

wxString PinTriesText(const wxString& pinName, int tries)
{
    if (tries == 1)
        return wxString::Format(_("%s: last try"), pinName);
    return wxString::Format(wxPLURAL("%s: %d try left", "%s: %d tries left", tries), pinName,
                            tries);
}

wxString PinStateLine(std::optional<CK_FLAGS> tokenFlags, const wxString& pinName)
{
    if (!tokenFlags)
        return wxString();
    const wxString puk = PukPart(*tokenFlags);
    // A PUK flagged both locked and count low still yields 2 tries, so it does not count as
    // blocked here.
    const bool pukBlocked = !PukTriesLeft(*tokenFlags) && !puk.empty();

    wxString pin;
    // Tested before the tries are read: with no flag raised UserPinTriesLeft returns 3, a count
    // the token never reported.
    if ((*tokenFlags & kUserPinStateFlags) == 0) {
        pin = wxString::Format(_("%s is not blocked"), pinName);
    } else if (const std::optional<int> tries = UserPinTriesLeft(*tokenFlags)) {
        pin = PinTriesText(pinName, *tries);
    } else if (pukBlocked) {
        // The PUK cannot help any more: the line does not send the holder to it.
        pin = wxString::Format(_("%s is blocked"), pinName);
    } else {
        pin = wxString::Format(_("%s is blocked: unblock it with the PUK"), pinName);
    }
    // A locked PIN with the PUK on its final try gives "PIN1 is blocked: unblock it with the PUK;
    // PUK: last try".
    return puk.empty() ? pin : pin + "; " + puk;
}

bool PinStateWarns(std::optional<CK_FLAGS> tokenFlags)
{
    return tokenFlags && (*tokenFlags & (kUserPinStateFlags | kPukStateFlags)) != 0;
}
