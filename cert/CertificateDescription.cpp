/*
 * Fills a certificate record from the X509 object through the name and time helpers. Both validity
 * times are converted twice, once to display text and once to UTC fields, and a rejected time
 * leaves just its own fields empty while the rest of the record is still filled.
 */
#include "cert/CertificateDescription.h"

#include "cert/CertificateNames.h"
#include "cert/ValidityTime.h"

namespace {

wxString ValidityField(const ASN1_TIME* time)
{
    // A rejected time leaves the field empty rather than showing a made-up date.
    return wxString(ValidityText(time).value_or(std::wstring()));
}

std::optional<std::tm> UtcFields(const ASN1_TIME* time)
{
    std::tm fields{};
    if (!ConvertAsn1Time(time, &fields))
        return std::nullopt;
    return fields;
}

} // namespace

CertificateRecord DescribeHolderCertificate(const X509* certificate, CertificateKind kind)
{
    CertificateRecord record;
    record.kind = kind;
    // A null certificate still yields a record: the kind is set, everything else keeps its
    // default.
    if (certificate == nullptr) {
        return record;
    }
    const HolderName holder = GetHolderName(certificate);
    record.firstName = holder.firstName;
    record.lastName = holder.lastName;
    record.personalNumber = GetNameEntryText(certificate, NID_serialNumber, false);
    record.authorityName = GetNameEntryText(certificate, NID_commonName, true);
    record.validFrom = ValidityField(X509_get0_notBefore(certificate));
    record.validTo = ValidityField(X509_get0_notAfter(certificate));
    record.notBefore = UtcFields(X509_get0_notBefore(certificate));
    record.notAfter = UtcFields(X509_get0_notAfter(certificate));
    return record;
}
