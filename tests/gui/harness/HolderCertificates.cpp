#include "HolderCertificates.h"

#include "sim-middleware/personalisation/DemoHolder.h"

using personalisation::DemoHolderRequest;
using personalisation::MakeCertificate;
using personalisation::Purpose;

const HolderCertificates& LatvianHolder()
{
    static const HolderCertificates holder{
        MakeCertificate(DemoHolderRequest(Purpose::SslClient)),
        MakeCertificate(DemoHolderRequest(Purpose::SmimeEncryption)),
        MakeCertificate(DemoHolderRequest(Purpose::SmimeSigning)),
        MakeCertificate(personalisation::DemoAuthorityRequest())};
    return holder;
}

std::string HolderCardText(const HolderCertificates& holder)
{
    return CardStateText(
        {"Bērziņš (Authentication PIN)", {holder.authentication, holder.ciphering}},
        {"Bērziņš (Signature PIN)", {holder.signature}});
}
