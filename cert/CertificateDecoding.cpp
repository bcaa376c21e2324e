#include "cert/CertificateDecoding.h"

#include "cert/MissingSeconds.h"

#include <openssl/err.h>

#include <climits>
#include <vector>

namespace {

X509Ptr Decode(const unsigned char* der, std::size_t length)
{
    const unsigned char* cursor = der;
    return X509Ptr(d2i_X509(nullptr, &cursor, static_cast<long>(length)));
}

} // namespace

X509Ptr DecodeCertificate(const void* der, std::size_t length)
{
    if (der == nullptr || length == 0 || length > LONG_MAX) {
        return nullptr;
    }
    const auto* bytes = static_cast<const unsigned char*>(der);
    ERR_set_mark();
    if (X509Ptr certificate = Decode(bytes, length)) {
        ERR_pop_to_mark();
        return certificate;
    }
    // OpenSSL 3.3 and later refuse a certificate whose validity leaves out the seconds, which
    // earlier versions read as :00. Read again with the seconds written in, it gives the times
    // those versions gave; the first attempt's complaint then belongs to no failure and goes.
    const std::vector<unsigned char> completed = WithValiditySeconds(bytes, length);
    if (!completed.empty()) {
        if (X509Ptr certificate = Decode(completed.data(), completed.size())) {
            ERR_pop_to_mark();
            return certificate;
        }
    }
    ERR_clear_last_mark();
    return nullptr;
}
