// Which page a holder certificate belongs on, decided by OpenSSL's purpose checks.
#pragma once

#include "cert/CertificateRecord.h"

#include <openssl/x509.h>

#include <optional>

// True for a certificate that may sign other certificates; such certificates are not shown.
bool IsCaCertificate(X509* certificate);

// The first purpose the certificate passes, in this order, decides: S/MIME signing ->
// Signature, S/MIME encryption -> Ciphering, SSL client -> Authentication. A certificate good
// for both signing and client authentication is therefore a signature certificate. Nullopt
// when it passes none.
std::optional<CertificateKind> ClassifyCertificate(X509* certificate);
