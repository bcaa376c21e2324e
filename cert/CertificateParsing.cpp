/*
 * Sorts one certificate value into four outcomes by checks that return early: decoding, then
 * issuer, then use. The order matters: an issuer's certificate is turned away before
 * classification, so it cannot be reported as a holder's. Only the last return carries a record.
 */
#include "cert/CertificateParsing.h"

#include <utility>

#include <wx/log.h>

#include "cert/CertificateClassification.h"
#include "cert/CertificateDecoding.h"
#include "cert/CertificateDescription.h"

namespace {

// Authentication leaves the switch for the last return, which also covers a value outside the
// enumeration.
const char* FoundMessage(CertificateKind kind)
{
    switch (kind) {
    case CertificateKind::Signature:
        return "\tSigning certificate found";
    case CertificateKind::Ciphering:
        return "\tCiphering certificate found";
    case CertificateKind::Authentication:
        break;
    }
    return "\tAuthentication certificate found";
}

} // namespace

ParsedCertificate ParseCertificateValue(const wxMemoryBuffer& der)
{
    const X509Ptr certificate = DecodeCertificate(der.GetData(), der.GetDataLen());
    if (!certificate)
        return {ParsedCertificate::Outcome::Undecodable, std::nullopt};

    // The card also carries the issuers' certificates.
    if (IsCaCertificate(certificate.get())) {
        wxLogMessage("\tSkipping CA certificate");
        return {ParsedCertificate::Outcome::Issuer, std::nullopt};
    }

    const std::optional<CertificateKind> kind = ClassifyCertificate(certificate.get());
    if (!kind)
        return {ParsedCertificate::Outcome::OtherUse, std::nullopt};
    wxLogMessage("%s", FoundMessage(*kind));

    CertificateRecord record = DescribeHolderCertificate(certificate.get(), *kind);
    record.derBytes = der;

    // These lines must come before the return, which moves the record away and leaves its strings
    // unspecified.
    wxLogMessage("\t\tSubject = %s %s", record.firstName, record.lastName);
    wxLogMessage("\t\tPersonal Number = %s", record.personalNumber);
    wxLogMessage("\t\tAuthority Name = %s", record.authorityName);
    return {ParsedCertificate::Outcome::Holder, std::move(record)};
}
