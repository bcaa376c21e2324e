// The holder of the demonstration card, Dārta Smilškalne, and the authority that issued her
// certificates. The demonstration card and the tests that read a card like it share them.
#pragma once

#include "sim-middleware/personalisation/CertificateFactory.h"

#include <string>
#include <vector>

namespace personalisation {

extern const char kDemoIssuer[];

// One of the holder's certificates, good for exactly this purpose.
CertificateRequest DemoHolderRequest(Purpose purpose);

// The issuing authority's CA certificate.
CertificateRequest DemoAuthorityRequest();

// The BASE64 text of the bytes, on one line, as the state text's "base64:" values take it.
std::string Base64Text(const std::vector<unsigned char>& bytes);

} // namespace personalisation
