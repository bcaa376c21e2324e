// Bytes as a certificate page may hold them, read whole and written out as the details dialog
// shows them: every name attribute, extension and key that the bytes carry, whatever they are.
#include "cert/CertificateDetails.h"
#include "cert/CertificateDetailsText.h"

#include <openssl/err.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CertificateDetailsText(ReadCertificateDetails(data, size));
    // OpenSSL's record of what it refused stays in the thread's queue otherwise, which libFuzzer
    // would take for a leak (see CertificateFuzzer.cpp).
    ERR_clear_error();
    return 0;
}
