#pragma once

#include <memory>

#include "gui/CertificateDetailsDlg.h"
#include "gui/CertificateStatusCheck.h"

// Shows one certificate read whole (cert/CertificateDetailsText.h), under the name of its
// page, and puts the whole text on the clipboard (Copy).
class MyCertificateDetailsDlg : public CertificateDetailsDlg
{
public:
    MyCertificateDetailsDlg(wxWindow* parent, const wxString& certificateTitle,
                            const wxString& details);

    const wxString& Details() const { return m_details; }

    // Adds the "Check status" button, whose outcome the status line shows.
    void OfferStatusCheck(StatusCheckOffer offer);

protected:
    void OnCopyClicked(wxCommandEvent& event) override;

private:
    // As wide as the longest line and as tall as all of them, up to most of the display; the
    // field scrolls beyond.
    void SizeFieldToDetails();

    wxString m_details;
    std::unique_ptr<CertificateStatusCheck> m_statusCheck;
};
