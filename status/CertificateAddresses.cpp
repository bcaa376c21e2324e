/*
 * Decodes a certificate's authority information access extension and sorts its URIs into two lists
 * by access method, OCSP responder or CA issuer; entries with another method are passed over, and
 * TakeUri decides which texts are fit to keep.
 */
#include "status/CertificateAddresses.h"

#include <openssl/x509v3.h>

#include <cstring>
#include <memory>

namespace {

struct AccessListDeleter
{
    void operator()(AUTHORITY_INFO_ACCESS* list) const { AUTHORITY_INFO_ACCESS_free(list); }
};

void TakeUri(const GENERAL_NAME* name, std::vector<std::string>& into)
{
    if (name == nullptr || name->type != GEN_URI)
        return;
    const ASN1_IA5STRING* uri = name->d.uniformResourceIdentifier;
    const int length = ASN1_STRING_length(uri);
    const auto* bytes = reinterpret_cast<const char*>(ASN1_STRING_get0_data(uri));
    // The length is tested before the cast, so zero or a negative value never reaches memchr. A
    // NUL inside must be caught here, because code that reads the text through c_str() would stop
    // there and see a shorter address.
    if (length <= 0 || static_cast<std::size_t>(length) > kMaxAddressLength ||
        std::memchr(bytes, '\0', static_cast<std::size_t>(length)) != nullptr)
        return;
    into.emplace_back(bytes, static_cast<std::size_t>(length));
}

} // namespace

CertificateAddresses ReadCertificateAddresses(const X509* certificate)
{
    CertificateAddresses addresses;
    std::unique_ptr<AUTHORITY_INFO_ACCESS, AccessListDeleter> access(
        static_cast<AUTHORITY_INFO_ACCESS*>(
            X509_get_ext_d2i(certificate, NID_info_access, nullptr, nullptr)));
    // Null covers a certificate without the extension as well as one whose extension cannot be
    // decoded; both give empty lists, not an error.
    if (!access)
        return addresses;
    for (int index = 0; index < sk_ACCESS_DESCRIPTION_num(access.get()); ++index) {
        const ACCESS_DESCRIPTION* entry = sk_ACCESS_DESCRIPTION_value(access.get(), index);
        const int method = OBJ_obj2nid(entry->method);
        if (method == NID_ad_OCSP)
            TakeUri(entry->location, addresses.ocspResponders);
        else if (method == NID_ad_ca_issuers)
            TakeUri(entry->location, addresses.issuerCertificates);
    }
    return addresses;
}
