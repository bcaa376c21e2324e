#pragma once

#include "gui/CertificateDetailsDlg.h"

// Shows one certificate read whole (cert/CertificateDetailsText.h), under the name of its
// page, and puts the whole text on the clipboard (Copy).
class MyCertificateDetailsDlg : public CertificateDetailsDlg
{
public:
    MyCertificateDetailsDlg(wxWindow* parent, const wxString& certificateTitle,
                            const wxString& details);

    const wxString& Details() const { return m_details; }

protected:
    void OnCopyClicked(wxCommandEvent& event) override;

private:
    wxString m_details;
};
