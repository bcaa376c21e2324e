#include "gui/MyCertificateDetailsDlg.h"

#include <wx/clipbrd.h>

#include "gui/AccessibleNames.h"
#include "gui/MessageBoxes.h"

MyCertificateDetailsDlg::MyCertificateDetailsDlg(wxWindow* parent, const wxString& certificateTitle,
                                                 const wxString& details)
    : CertificateDetailsDlg(parent), m_details(details)
{
    m_labelCertificate->SetLabel(certificateTitle);
    m_textDetails->ChangeValue(details);
    // The label's words came after the layout was made.
    Layout();
    NameControlsForAssistiveTechnologies(*this);
    m_buttonClose->SetDefault();
    m_textDetails->SetFocus();
}

void MyCertificateDetailsDlg::OnCopyClicked(wxCommandEvent&)
{
    wxClipboardLocker clipboard;
    if (!clipboard) {
        ShowErrorBox(this, _("The details could not be put on the clipboard."));
        return;
    }
    wxTheClipboard->SetData(new wxTextDataObject(m_details));
    // The text stays on the clipboard after Kelvane has closed.
    wxTheClipboard->Flush();
}
