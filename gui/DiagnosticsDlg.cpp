/*
 * Lays out a dialog that shows a text report, with a line on its purpose above and buttons below.
 * The report field starts empty and takes the spare room when the dialog grows. Copy and Save go
 * to virtual handlers that a derived dialog can override, while Close has no handler here and
 * works through the dialog's escape and affirmative ids.
 */
#include "gui/DiagnosticsDlg.h"

#include "gui/DialogRole.h"
#include "gui/FitToContent.h"
#include "gui/WindowPlacement.h"

DiagnosticsDlg::DiagnosticsDlg(wxWindow* parent, wxWindowID id, const wxString& title,
                               const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);

    m_labelPurpose = new wxStaticText(
        this, wxID_ANY,
        _("A help desk can read here what your computer tells of Kelvane, the card middleware "
          "and your card. The report holds no PIN, PUK, personal number or card serial number."));
    // Wrapped to the width the report is given, in characters of the dialog's font.
    m_labelPurpose->Wrap(GetCharWidth() * 72);
    sizer->Add(m_labelPurpose, 0, wxEXPAND | wxALL, 10);

    m_labelReport = new wxStaticText(this, wxID_ANY, _("Report"));
    sizer->Add(m_labelReport, 0, wxLEFT | wxRIGHT, 10);

    // Without wrapping, each report line stays whole, and a long one is reached with the
    // horizontal scroll bar.
    m_textReport = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP | wxHSCROLL);
    m_textReport->SetFont(wxFont(wxFontInfo().Family(wxFONTFAMILY_TELETYPE)));
    // Room for a report's usual lines, in the field's own font.
    m_textReport->SetMinSize(
        wxSize(m_textReport->GetCharWidth() * 76, m_textReport->GetCharHeight() * 22));
    // The only item with a proportion above zero: added height goes to the report, not to the
    // labels or buttons.
    sizer->Add(m_textReport, 1, wxEXPAND | wxALL, 10);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_buttonCopy = new wxButton(this, wxID_COPY, _("&Copy"));
    m_buttonSave = new wxButton(this, wxID_SAVE, _("&Save..."));
    m_buttonClose = new wxButton(this, wxID_CLOSE, _("C&lose"));
    buttons->Add(m_buttonCopy, 0, wxALL, 5);
    buttons->Add(m_buttonSave, 0, wxALL, 5);
    // Pushes Close to the right edge, away from Copy and Save.
    buttons->AddStretchSpacer();
    buttons->Add(m_buttonClose, 0, wxALL, 5);
    sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);

    SetSizerAndFit(sizer);
    // Close and Escape end the dialog alike.
    SetEscapeId(wxID_CLOSE);
    SetAffirmativeId(wxID_CLOSE);
    // Needs the sizer set above: without one, the check finds nothing to measure and the window
    // does not grow.
    KeepContentInside(*this, Resizing::ByHolder);
    AnnounceAsDialog(*this);
    CentreOverParent(*this);

    m_buttonCopy->Bind(wxEVT_BUTTON, &DiagnosticsDlg::OnCopyClicked, this);
    m_buttonSave->Bind(wxEVT_BUTTON, &DiagnosticsDlg::OnSaveClicked, this);
}

DiagnosticsDlg::~DiagnosticsDlg()
{
    // Ends the bindings while both buttons still exist; the base class destroys them after this
    // body.
    m_buttonCopy->Unbind(wxEVT_BUTTON, &DiagnosticsDlg::OnCopyClicked, this);
    m_buttonSave->Unbind(wxEVT_BUTTON, &DiagnosticsDlg::OnSaveClicked, this);
}
