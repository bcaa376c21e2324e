// Bytes as a certificate value read from a card, through everything the program does with
// one before it shows it: decoding, the CA and purpose checks, the names and the validity
// times.
#include "cert/CertificateClassification.h"
#include "cert/CertificateDecoding.h"
#include "cert/CertificateDescription.h"
#include "cert/CertificateNames.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const X509Ptr certificate = DecodeCertificate(data, size);
    if (!certificate) {
        return 0;
    }
    // The program describes only holder certificates, but a CA certificate's fields must be
    // as safe to read, so every decoded certificate goes all the way.
    IsCaCertificate(certificate.get());
    const CertificateKind kind =
        ClassifyCertificate(certificate.get()).value_or(CertificateKind::Authentication);
    DescribeHolderCertificate(certificate.get(), kind);
    GetHolderName(certificate.get());
    GetNameEntryText(certificate.get(), NID_commonName, true);
    return 0;
}
