#include "cert/CertificateParsing.h"

#include <optional>

#include <wx/intl.h>
#include <wx/log.h>

#include "card/CardReadingReport.h"
#include "card/CertificateObjects.h"
#include "cert/CertificateClassification.h"
#include "cert/CertificateDecoding.h"
#include "cert/CertificateDescription.h"

namespace {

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

bool ParseHolderCertificates(CK_FUNCTION_LIST_PTR module, CK_SESSION_HANDLE session,
                             const std::vector<CK_OBJECT_HANDLE>& certificateHandles,
                             CardReadingReport& report)
{
    bool found = false;

    // A certificate that cannot be read or decoded is reported and passed over: the others
    // on the card are still worth showing.
    for (CK_OBJECT_HANDLE handle : certificateHandles) {
        wxMemoryBuffer der;
        if (!ReadCertificateValue(module, session, handle, der)) {
            report.ReportError(_("Failed to read certificate from the card"));
            continue;
        }

        const X509Ptr certificate = DecodeCertificate(der.GetData(), der.GetDataLen());
        if (!certificate) {
            report.ReportError(_("Invalid certificate found on the card"));
            continue;
        }

        // The card also carries the issuers' certificates; they belong to no page.
        if (IsCaCertificate(certificate.get())) {
            wxLogMessage("\tSkipping CA certificate");
            continue;
        }

        // A certificate for none of the three uses is not the holder's; it is left out
        // without a word.
        const std::optional<CertificateKind> kind = ClassifyCertificate(certificate.get());
        if (!kind)
            continue;
        wxLogMessage("%s", FoundMessage(*kind));

        CertificateRecord record = DescribeHolderCertificate(certificate.get(), *kind);
        record.derBytes = der;

        wxLogMessage("\t\tSubject = %s %s", record.firstName, record.lastName);
        wxLogMessage("\t\tPersonal Number = %s", record.personalNumber);
        wxLogMessage("\t\tAuthority Name = %s", record.authorityName);
        report.ShowHolderCertificate(record);
        found = true;
    }

    if (!found) {
        // Telling the holder is the caller's business: it knows which application was read.
        wxLogMessage("Parsing Error : No user certificate found on this token");
        return false;
    }
    wxLogMessage("Parsing OK");
    return true;
}
