#include "card/CertificateReading.h"

#include <wx/intl.h>
#include <wx/log.h>

#include "card/CardReadingReport.h"
#include "card/CertificateObjects.h"
#include "cert/CertificateParsing.h"

bool ReadHolderCertificates(CK_FUNCTION_LIST_PTR module, CK_SESSION_HANDLE session,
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
        ParsedCertificate parsed = ParseCertificateValue(der);
        switch (parsed.outcome) {
        case ParsedCertificate::Outcome::Holder:
            report.ShowHolderCertificate(*parsed.record);
            found = true;
            break;
        case ParsedCertificate::Outcome::Undecodable:
            report.ReportError(_("Invalid certificate found on the card"));
            break;
        case ParsedCertificate::Outcome::Issuer:
        case ParsedCertificate::Outcome::OtherUse:
            // Neither is the holder's, and neither is worth a word to the holder.
            break;
        }
    }

    if (!found) {
        // Telling the holder is the caller's business: it knows which application was read.
        wxLogMessage("Parsing Error : No user certificate found on this token");
        return false;
    }
    wxLogMessage("Parsing OK");
    return true;
}
