#include "HolderCertificates.h"

#include "sim-middleware/personalisation/CertificateFactory.h"

namespace {

using personalisation::CertificateRequest;
using personalisation::MakeCertificate;
using personalisation::Purpose;

CertificateRequest Holder(Purpose purpose)
{
    CertificateRequest request;
    request.givenName = "Jānis";
    request.surname = "Bērziņš";
    request.commonName = "Jānis Bērziņš";
    request.serialNumber = "PNOLV-120389-10111";
    request.issuerCommonName = "Valsts eID Sertifikācijas Centrs";
    request.notBefore = "120305140709Z";
    request.notAfter = "170305140709Z";
    request.purposes = {purpose};
    return request;
}

} // namespace

const HolderCertificates& LatvianHolder()
{
    static const HolderCertificates holder = [] {
        CertificateRequest authority;
        authority.commonName = "Valsts eID Sertifikācijas Centrs";
        authority.issuerCommonName = "Valsts eID Sertifikācijas Centrs";
        authority.isCa = true;
        return HolderCertificates{MakeCertificate(Holder(Purpose::SslClient)),
                                  MakeCertificate(Holder(Purpose::SmimeEncryption)),
                                  MakeCertificate(Holder(Purpose::SmimeSigning)),
                                  MakeCertificate(authority)};
    }();
    return holder;
}

std::string HolderCardText(const HolderCertificates& holder)
{
    return CardStateText(
        {"Bērziņš (Authentication PIN)", {holder.authentication, holder.ciphering}},
        {"Bērziņš (Signature PIN)", {holder.signature}});
}
