#pragma once

// Certificates of a card holder, as a card carries them, made once per test process.

#include "SimulatedCard.h"

struct HolderCertificates
{
    Der authentication;
    Der ciphering;
    Der signature;
    Der issuingAuthority; // a CA certificate
};

// The demonstration card's holder: Dārta Smilškalne, PNOLV-120389-10111, issued by
// "Izdomātais eID Sertifikācijas Centrs".
const HolderCertificates& LatvianHolder();

// The holder's card: PIN1 application with the authentication and ciphering certificates,
// PIN2 application with the signature certificate.
std::string HolderCardText(const HolderCertificates& holder = LatvianHolder());
