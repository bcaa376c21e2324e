/*
 * Adds a second line to the caller's finished message when the return value blames the new PIN,
 * and names that PIN in the text.
 */
#include "pin/NewPinRefusal.h"

#include <wx/intl.h>

wxString WithNewPinRefusalReason(const wxString& message, CK_RV rv, const wxString& pinName)
{
    switch (rv) {
    case CKR_PIN_INVALID:
        return message + "\n" +
               wxString::Format(_("The new %s was typed differently the second time, or the "
                                  "card did not accept it. Please try again."),
                                pinName);
    case CKR_PIN_LEN_RANGE:
        return message + "\n" +
               wxString::Format(
                   _("The new %s is too short or too long for the card. Please try again."),
                   pinName);
    // CKR_OK and codes about other matters pass through unchanged.
    default:
        return message;
    }
}
