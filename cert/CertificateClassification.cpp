#include "cert/CertificateClassification.h"

#include <openssl/x509v3.h>

bool IsCaCertificate(X509* certificate)
{
    return certificate != nullptr && X509_check_ca(certificate) != 0;
}

std::optional<CertificateKind> ClassifyCertificate(X509* certificate)
{
    struct PurposeKind
    {
        int purpose;
        CertificateKind kind;
    };
    static constexpr PurposeKind order[] = {
        {X509_PURPOSE_SMIME_SIGN, CertificateKind::Signature},
        {X509_PURPOSE_SMIME_ENCRYPT, CertificateKind::Ciphering},
        {X509_PURPOSE_SSL_CLIENT, CertificateKind::Authentication},
    };
    if (certificate == nullptr) {
        return std::nullopt;
    }
    for (const PurposeKind& candidate : order) {
        // X509_check_purpose answers -1 when the certificate's extensions cannot be decoded;
        // only a positive answer means the purpose is allowed.
        if (X509_check_purpose(certificate, candidate.purpose, 0) > 0) {
            return candidate.kind;
        }
    }
    return std::nullopt;
}
