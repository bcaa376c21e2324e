// The certificate pages: filling them with what card reading found.

#include <array>
#include <iterator>
#include <optional>

#include <wx/log.h>

#include "cert/ValidityClock.h"
#include "gui/MyKelvaneFrame.h"
#include "gui/StatusLine.h"

// Shows one certificate in two steps, both finding the page from record.kind: ShowCertificate
// fills the fields and keeps the bytes, then ShowValidity writes the validity line and notes the
// judgement for the log.
void MyKelvaneFrame::ShowHolderCertificate(const CertificateRecord& record)
{
    m_panelCardInfo->Enable();
    m_notebookCertificates->Enable();
    ShowCertificate(record.kind, record.firstName, record.lastName, record.personalNumber,
                    record.authorityName, record.validFrom, record.validTo, record.derBytes);
    ShowValidity(record);
}

void MyKelvaneFrame::ShowValidity(const CertificateRecord& record)
{
    const std::optional<CertificatePageControls> page = PageControls(record.kind);
    if (!page)
        return;
    const std::optional<ValidityStatus> status =
        JudgeValidity(record.notBefore, record.notAfter, ValidityNow());
    // Dates that give no judgement blank the line, so no text from an earlier card stays there,
    // and add nothing to the list that LogEndingCertificates reads.
    if (!status) {
        ShowStatusLine(*page->validity, wxEmptyString, false);
        return;
    }
    ShowStatusLine(*page->validity, ValidityLine(*status), ValidityWarns(status->state));
    m_validityOfReading.emplace_back(record.kind, *status);
}

// ParseCardContent empties the list before a reading and calls this only once the reading has
// succeeded, so a failed one logs nothing here. A status for which ValidityLogLine gives no text
// is passed over.
void MyKelvaneFrame::LogEndingCertificates()
{
    for (const auto& [kind, status] : m_validityOfReading)
        if (const std::optional<wxString> line = ValidityLogLine(kind, status))
            wxLogMessage("%s", *line);
}

void MyKelvaneFrame::ShowCertificate(CertificateKind kind, const wxString& firstName,
                                     const wxString& lastName, const wxString& personalNumber,
                                     const wxString& authorityName, const wxString& validFrom,
                                     const wxString& validTo, const wxMemoryBuffer& derBytes)
{
    const std::optional<CertificatePageControls> page = PageControls(kind);
    if (!page)
        return;

    // The order must match that of page->fields: the assertion below compares only the counts, so
    // two swapped entries would still compile and show under each other's labels.
    const wxString* const values[] = {&firstName,     &lastName,  &personalNumber,
                                      &authorityName, &validFrom, &validTo};
    static_assert(std::size(values) == std::tuple_size_v<decltype(page->fields)>);
    // ChangeValue, unlike SetValue, sends no text event.
    for (std::size_t field = 0; field < page->fields.size(); ++field)
        page->fields[field]->ChangeValue(*values[field]);
    for (wxButton* button : page->buttons)
        button->Enable();
    page->page->Enable();

    // Shares the bytes: the export reads exactly what the card gave.
    *page->certificate = derBytes;
}
