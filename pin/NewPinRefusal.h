#pragma once

#include <wx/string.h>

#include <p11-kit/pkcs11.h>

// A change or unblock whose new PIN was refused says why under the module's own answer, in
// words the holder can act on: a keypad reader answers two entries of the new PIN that differ
// with CKR_PIN_INVALID, and a card takes a PIN only within its lengths (CKR_PIN_LEN_RANGE).
// Any other answer keeps its message as it is.
wxString WithNewPinRefusalReason(const wxString& message, CK_RV rv, const wxString& pinName);
