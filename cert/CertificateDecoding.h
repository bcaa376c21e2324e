// Turns a certificate value read from the card into an X509 object.
#pragma once

#include "cert/OpenSslPointers.h"

#include <cstddef>

// Null when the bytes are not a DER X.509 certificate. Bytes after the certificate are ignored.
X509Ptr DecodeCertificate(const void* der, std::size_t length);
