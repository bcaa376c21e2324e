#pragma once

// The certificate details dialog's layout and event wiring: which certificate it is, the
// details in a read-only text field, a status line under them, and Copy and Close. The row of
// buttons keeps a place between Copy and Close for one more action on the certificate
// (m_sizerActions), whose outcome the status line shows; the line stays hidden until then.
// The handler here only lets the event's default processing go on.

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

class CertificateDetailsDlg : public wxDialog
{
public:
    CertificateDetailsDlg(wxWindow* parent, wxWindowID id = wxID_ANY,
                          const wxString& title = _("Certificate Details"),
                          const wxPoint& pos = wxDefaultPosition,
                          const wxSize& size = wxDefaultSize,
                          long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    ~CertificateDetailsDlg() override;

protected:
    wxStaticText* m_labelCertificate;
    wxTextCtrl* m_textDetails;
    wxStaticText* m_labelStatus;
    wxBoxSizer* m_sizerActions;
    wxButton* m_buttonCopy;
    wxButton* m_buttonClose;

    virtual void OnCopyClicked(wxCommandEvent& event) { event.Skip(); }
};
