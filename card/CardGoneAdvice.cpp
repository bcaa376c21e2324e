/*
 * Turns a return value into recovery advice when CardMayHaveGone accepts it.
 */
#include "card/CardGoneAdvice.h"

#include <wx/intl.h>

#include "card/CardGoneAnswers.h"

wxString WhatToDoWhenTheCardWent(CK_RV rv)
{
    if (!CardMayHaveGone(rv))
        return wxString();
    // The line break stays outside the translated text.
    return "\n" + wxString(_("The card could not be read; it may have been taken out. Put the "
                             "card in the reader and press \"Connect to a card reader\" again."));
}
