#pragma once

// Where the card middleware's PKCS#11 module is opened from. It is fixed when an executable
// is built (see card/ModulePath.cpp): the installed program opens the middleware's module,
// the demo and test executables open the simulated middleware.
extern const char* const kPkcs11ModulePath;
