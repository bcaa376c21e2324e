#pragma once

// The simulated middleware's demonstration card, as the in-process benchmarks use it.

#include <p11-kit/pkcs11.h>

// The demonstration card's reader, as the status bar names it once connected.
inline constexpr char kDemonstrationReader[] = "Kestrava Duo Reader 00 00";
// The demonstration reader's two slots each report the card leaving and coming back.
inline constexpr int kEventsOfACardPutBack = 4;

// The holder takes the card out of the demonstration reader and puts it back: the next
// connect reads it afresh.
void PutCardBack();
// The simulated middleware's function list, reached as the program reaches it.
CK_FUNCTION_LIST_PTR SimulatedModule();
