#pragma once

#include <vector>

#include <wx/buffer.h>

#include <p11-kit/pkcs11.h>

#include "card/CardApplications.h"

// The issuers' certificates a connected card holds, for a status check of one of its holder
// certificates: each certificate object of the card's applications that decodes and is a CA
// certificate, in the order the tokens give them. Read only when the holder asks for a
// check, in a session of its own on each application's slot, closed before returning; a slot
// whose session cannot open, or an object that cannot be read, gives nothing and the rest is
// still read.
std::vector<wxMemoryBuffer> ReadCaCertificates(CK_FUNCTION_LIST_PTR module,
                                               const CardApplications& applications);
