/*
 * Rejects empty or over-long input, then lets OpenSSL parse from a cursor copy it may advance.
 */
#include "cert/CertificateDecoding.h"

#include <climits>

X509Ptr DecodeCertificate(const void* der, std::size_t length)
{
    if (der == nullptr || length == 0 || length > LONG_MAX) {
        return nullptr;
    }
    const auto* cursor = static_cast<const unsigned char*>(der);
    return X509Ptr(d2i_X509(nullptr, &cursor, static_cast<long>(length)));
}
