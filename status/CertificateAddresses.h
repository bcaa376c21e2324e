// The addresses a certificate's authority information access names: where its issuer's OCSP
// responder answers, and where the issuer's own certificate can be fetched.
#pragma once

#include <openssl/x509.h>

#include <string>
#include <vector>

struct CertificateAddresses
{
    std::vector<std::string> ocspResponders;
    std::vector<std::string> issuerCertificates;
};

// Only URIs are taken, in the order of the extension; texts with a NUL or longer than
// kMaxAddressLength are left out, since no server can be named by them.
CertificateAddresses ReadCertificateAddresses(const X509* certificate);

constexpr std::size_t kMaxAddressLength = 2048;
