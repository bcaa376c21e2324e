/*
 * Makes the demonstration holder's certificates on first use, keeps them for the rest of the
 * process, and lays them out as the text of a card with two PIN applications.
 */
#include "HolderCertificates.h"

#include "sim-middleware/personalisation/DemoHolder.h"

using personalisation::DemoHolderRequest;
using personalisation::MakeCertificate;
using personalisation::Purpose;

const HolderCertificates& LatvianHolder()
{
    // The initialisers follow the order of the struct's fields; as all are of one type, a swap
    // would compile unnoticed.
    static const HolderCertificates holder{
        MakeCertificate(DemoHolderRequest(Purpose::SslClient)),
        MakeCertificate(DemoHolderRequest(Purpose::SmimeEncryption)),
        MakeCertificate(DemoHolderRequest(Purpose::SmimeSigning)),
        MakeCertificate(personalisation::DemoAuthorityRequest())};
    return holder;
}

std::string HolderCardText(const HolderCertificates& holder)
{
    // The issuing authority's certificate is left off the card.
    return CardStateText(
        {"Smilškalne (Authentication PIN)", {holder.authentication, holder.ciphering}},
        {"Smilškalne (Signature PIN)", {holder.signature}});
}
