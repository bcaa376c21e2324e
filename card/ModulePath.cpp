#include "card/ModulePath.h"

// Compiled into each executable on its own, with the path that executable is built for.
#ifndef KELVANE_PKCS11_MODULE_PATH
#error "KELVANE_PKCS11_MODULE_PATH must name the PKCS#11 module this executable opens"
#endif

const char* const kPkcs11ModulePath = KELVANE_PKCS11_MODULE_PATH;
