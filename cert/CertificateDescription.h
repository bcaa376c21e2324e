// Everything a certificate page shows about a holder certificate, but its DER bytes.
#pragma once

#include "cert/CertificateRecord.h"

#include <openssl/x509.h>

// Holder names, personal number (the subject's serial number), authority name (the issuer's
// common name) and the validity times as display text, empty where the certificate lacks the
// value or its time is rejected. derBytes stays empty: the caller owns the bytes read from
// the card.
CertificateRecord DescribeHolderCertificate(const X509* certificate, CertificateKind kind);
