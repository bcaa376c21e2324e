/*
 * Collects a card's CA certificates: each application slot gets its own session, and each object
 * found is read, decoded and tested before its raw bytes are kept.
 */
#include "card/CaCertificateReading.h"

#include <openssl/x509v3.h>

#include "card/CertificateObjects.h"
#include "card/Pkcs11Session.h"
#include "cert/CertificateDecoding.h"

namespace {

void ReadSlot(CK_FUNCTION_LIST_PTR module, CK_SLOT_ID slot, std::vector<wxMemoryBuffer>& into)
{
    Pkcs11Session session(module);
    if (session.Open(slot) != CKR_OK)
        return;
    for (const CK_OBJECT_HANDLE object : FindCertificateObjects(module, session.Handle()).handles) {
        wxMemoryBuffer value;
        if (!ReadCertificateValue(module, session.Handle(), object, value))
            continue;
        const X509Ptr certificate = DecodeCertificate(value.GetData(), value.GetDataLen());
        // X509_check_ca gives 0 for a certificate that is not a CA; its other answers, such as 3
        // for a self-signed version 1 certificate, count too.
        if (certificate && X509_check_ca(certificate.get()) != 0)
            into.push_back(value);
    }
}

} // namespace

std::vector<wxMemoryBuffer> ReadCaCertificates(CK_FUNCTION_LIST_PTR module,
                                               const CardApplications& applications)
{
    std::vector<wxMemoryBuffer> found;
    ReadSlot(module, applications.pin1Slot, found);
    // A token that serves as both applications is read once, or its certificates would appear
    // twice.
    if (applications.Separate())
        ReadSlot(module, applications.pin2Slot, found);
    return found;
}
