#include "gui/CertificateDetailsDlg.h"

#include "gui/DialogRole.h"
#include "gui/FitToContent.h"
#include "gui/WindowPlacement.h"

CertificateDetailsDlg::CertificateDetailsDlg(wxWindow* parent, wxWindowID id, const wxString& title,
                                             const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);

    // Names the certificate and, for the screen reader, the field below it.
    m_labelCertificate = new wxStaticText(this, wxID_ANY, wxEmptyString);
    sizer->Add(m_labelCertificate, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);

    m_textDetails = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                   wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP | wxHSCROLL);
    m_textDetails->SetFont(wxFont(wxFontInfo().Family(wxFONTFAMILY_TELETYPE)));
    // The least room for details, in the field's own font; the dialog that fills it makes it as
    // large as the details need.
    m_textDetails->SetMinSize(
        wxSize(m_textDetails->GetCharWidth() * 60, m_textDetails->GetCharHeight() * 12));
    sizer->Add(m_textDetails, 1, wxEXPAND | wxALL, 10);

    m_labelStatus = new wxStaticText(this, wxID_ANY, wxEmptyString);
    m_labelStatus->Hide();
    sizer->Add(m_labelStatus, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_buttonCopy = new wxButton(this, wxID_COPY, _("&Copy"));
    buttons->Add(m_buttonCopy, 0, wxALL, 5);
    m_sizerActions = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(m_sizerActions, 0, 0, 0);
    buttons->AddStretchSpacer();
    m_buttonClose = new wxButton(this, wxID_CLOSE, _("C&lose"));
    buttons->Add(m_buttonClose, 0, wxALL, 5);
    sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM | wxTOP, 5);

    SetSizerAndFit(sizer);
    // Close and Escape end the dialog alike.
    SetEscapeId(wxID_CLOSE);
    SetAffirmativeId(wxID_CLOSE);
    KeepContentInside(*this, Resizing::ByHolder);
    AnnounceAsDialog(*this);
    CentreOverParent(*this);

    m_buttonCopy->Bind(wxEVT_BUTTON, &CertificateDetailsDlg::OnCopyClicked, this);
}

CertificateDetailsDlg::~CertificateDetailsDlg()
{
    m_buttonCopy->Unbind(wxEVT_BUTTON, &CertificateDetailsDlg::OnCopyClicked, this);
}
