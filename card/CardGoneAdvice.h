#pragma once

#include <wx/string.h>

#include <p11-kit/pkcs11.h>

// The sentence that goes under a box naming the module's answer when that answer means the
// card or the card stack went away (card/CardGoneAnswers.h), starting on a line of its own:
// the answer's name alone tells the holder nothing to do. Empty for any other answer.
wxString WhatToDoWhenTheCardWent(CK_RV rv);
