#pragma once

#include <optional>

#include <p11-kit/pkcs11.h>

#include "card/CardConnection.h"

class CardReadingReport;

// Reads the card in the slot card discovery chose: its PIN1 application (authentication and
// ciphering certificates) and its PIN2 application (signature certificate), one session at a
// time, or a token alone on its reader as one application. Boxes and certificates go to the
// report as they come, log lines to the activity log. The card is connected when at least
// one of its certificates was shown: the connection, or nullopt.
std::optional<CardConnection> ReadCard(CK_FUNCTION_LIST_PTR module, CK_SLOT_ID slot,
                                       CardReadingReport& report);
