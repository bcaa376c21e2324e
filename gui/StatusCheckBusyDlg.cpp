/*
 * Builds the waiting window: wrapped text, a gauge and a Cancel button stacked in one column. The
 * constructor sizes the window to that content, then centres it and binds Cancel to a virtual
 * handler; the destructor unbinds it. Nothing here moves the gauge or starts the check.
 */
#include "gui/StatusCheckBusyDlg.h"

#include <wx/sizer.h>

#include "gui/DialogRole.h"
#include "gui/FitToContent.h"
#include "gui/WindowPlacement.h"

StatusCheckBusyDlg::StatusCheckBusyDlg(wxWindow* parent, wxWindowID id, const wxString& title,
                                       const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);

    m_labelProgress = new wxStaticText(
        this, wxID_ANY,
        _("Checking the certificate's issuer and asking its OCSP responder whether the "
          "certificate is still good..."));
    // Wrapped before the sizer is fitted, or the unbroken sentence would set the window's width.
    m_labelProgress->Wrap(FromDIP(360));
    sizer->Add(m_labelProgress, 0, wxEXPAND | wxALL, 12);

    m_gaugeActivity = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxSize(FromDIP(360), -1),
                                  wxGA_HORIZONTAL | wxGA_SMOOTH);
    sizer->Add(m_gaugeActivity, 0, wxEXPAND | wxLEFT | wxRIGHT, 12);

    m_buttonCancel = new wxButton(this, wxID_CANCEL, _("&Cancel"));
    sizer->Add(m_buttonCancel, 0, wxALIGN_RIGHT | wxALL, 12);

    SetSizerAndFit(sizer);
    // Escape and the close box then act as a press of Cancel.
    SetEscapeId(wxID_CANCEL);
    KeepContentInside(*this, Resizing::Fixed);
    AnnounceAsDialog(*this);
    CentreOverParent(*this);

    m_buttonCancel->Bind(wxEVT_BUTTON, &StatusCheckBusyDlg::OnCancelClicked, this);
}

StatusCheckBusyDlg::~StatusCheckBusyDlg()
{
    m_buttonCancel->Unbind(wxEVT_BUTTON, &StatusCheckBusyDlg::OnCancelClicked, this);
}
