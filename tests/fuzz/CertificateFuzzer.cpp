// Bytes as a certificate value read from a card, through everything the program does with
// one before it shows it: decoding, the CA and purpose checks, the names and the validity
// times, and the addresses of its authority information access.
#include "cert/CertificateClassification.h"
#include "cert/CertificateDecoding.h"
#include "cert/CertificateDescription.h"
#include "cert/CertificateNames.h"
#include "status/CertificateAddresses.h"

#include <openssl/err.h>

#include <cstddef>
#include <cstdint>

namespace {

// OpenSSL keeps the details of each error it raises (which field, which type) in the thread's
// error queue until someone clears it, and the program never reads them. Left there, they
// outlive the input, and libFuzzer takes an input that allocates more than it frees for a
// leak: it runs the input again and scans the whole heap, for nearly every refused
// certificate.
struct ErrorQueueClearedAtEnd
{
    ErrorQueueClearedAtEnd() = default;
    ErrorQueueClearedAtEnd(const ErrorQueueClearedAtEnd&) = delete;
    ErrorQueueClearedAtEnd& operator=(const ErrorQueueClearedAtEnd&) = delete;
    ~ErrorQueueClearedAtEnd() { ERR_clear_error(); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ErrorQueueClearedAtEnd errorsCleared;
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
    // The addresses a status check would go to, which it takes from any certificate.
    ReadCertificateAddresses(certificate.get());
    return 0;
}
