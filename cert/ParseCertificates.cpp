// Turning the certificate objects of a card session into the holder's certificate pages.

#include <array>
#include <iterator>
#include <optional>

#include <wx/log.h>

#include "card/CertificateObjects.h"
#include "card/Cryptoki.h"
#include "cert/CertificateClassification.h"
#include "cert/CertificateDecoding.h"
#include "cert/CertificateDescription.h"
#include "gui/MyKelvaneFrame.h"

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

bool MyKelvaneFrame::ParseCertificates(CK_SESSION_HANDLE session,
                                       const std::vector<CK_OBJECT_HANDLE>& certificateHandles)
{
    CK_FUNCTION_LIST_PTR module = m_cryptokiRef->m_functionList;
    bool found = false;

    // A certificate that cannot be read or decoded is reported and passed over: the others
    // on the card are still worth showing.
    for (CK_OBJECT_HANDLE handle : certificateHandles) {
        wxMemoryBuffer der;
        if (!ReadCertificateValue(module, session, handle, der)) {
            ShowError(this, _("Failed to read certificate from the card"));
            continue;
        }

        const X509Ptr certificate = DecodeCertificate(der.GetData(), der.GetDataLen());
        if (!certificate) {
            ShowError(this, _("Invalid certificate found on the card"));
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

        m_panelCardInfo->Enable();
        m_notebookCertificates->Enable();
        wxLogMessage("\t\tSubject = %s %s", record.firstName, record.lastName);
        wxLogMessage("\t\tPersonal Number = %s", record.personalNumber);
        wxLogMessage("\t\tAuthority Name = %s", record.authorityName);

        ShowCertificate(record.kind, record.firstName, record.lastName, record.personalNumber,
                        record.authorityName, record.validFrom, record.validTo, record.derBytes);
        found = true;
    }

    if (!found) {
        // Telling the user is the caller's business: it knows which application was read.
        wxLogMessage("Parsing Error : No user certificate found on this token");
        return false;
    }
    wxLogMessage("Parsing OK");
    return true;
}

void MyKelvaneFrame::ShowCertificate(CertificateKind kind, const wxString& firstName,
                                     const wxString& lastName, const wxString& personalNumber,
                                     const wxString& authorityName, const wxString& validFrom,
                                     const wxString& validTo, const wxMemoryBuffer& derBytes)
{
    const std::optional<CertificatePageControls> page = PageControls(kind);
    if (!page)
        return;

    const wxString* const values[] = {&firstName,     &lastName,  &personalNumber,
                                      &authorityName, &validFrom, &validTo};
    static_assert(std::size(values) == std::tuple_size_v<decltype(page->fields)>);
    for (std::size_t field = 0; field < page->fields.size(); ++field)
        page->fields[field]->ChangeValue(*values[field]);
    for (wxButton* button : page->buttons)
        button->Enable();
    page->page->Enable();

    // Shares the bytes: the export reads exactly what the card gave.
    *page->certificate = derBytes;
}
