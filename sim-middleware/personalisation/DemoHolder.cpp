/*
 * Describes the demonstration certificates for MakeCertificate and encodes the resulting DER as
 * text for the state.
 */
#include "sim-middleware/personalisation/DemoHolder.h"

#include <openssl/evp.h>

namespace personalisation {

// Serves as the authority's subject and as the issuer in both requests, so the names chain.
const char kDemoIssuer[] = "Izdomātais eID Sertifikācijas Centrs";

CertificateRequest DemoHolderRequest(Purpose purpose)
{
    CertificateRequest wanted;
    wanted.givenName = "Dārta";
    wanted.surname = "Smilškalne";
    wanted.commonName = "Dārta Smilškalne";
    wanted.serialNumber = "PNOLV-120389-10111";
    wanted.issuerCommonName = kDemoIssuer;
    wanted.notBefore = "240115093000Z";
    wanted.notAfter = "290114235959Z";
    wanted.purposes = {purpose};
    return wanted;
}

CertificateRequest DemoAuthorityRequest()
{
    CertificateRequest wanted;
    wanted.commonName = kDemoIssuer;
    wanted.issuerCommonName = kDemoIssuer;
    // This period encloses the holder's; keep it so when changing either.
    wanted.notBefore = "231201000000Z";
    wanted.notAfter = "331130235959Z";
    wanted.isCa = true;
    return wanted;
}

std::string Base64Text(const std::vector<unsigned char>& bytes)
{
    // Four characters per started group of three bytes, plus the NUL that EVP_EncodeBlock writes:
    // 4 bytes need 9, and the resize keeps 8.
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(),
                                        static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(written));
    return text;
}

} // namespace personalisation
