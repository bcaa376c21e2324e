#pragma once

// The diagnostics dialog's layout and event wiring: a line telling what the report is for,
// the report in a read-only text field, and Copy, Save and Close. Both handlers here only let
// the event's default processing go on.

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

class DiagnosticsDlg : public wxDialog
{
public:
    DiagnosticsDlg(wxWindow* parent, wxWindowID id = wxID_ANY,
                   const wxString& title = _("Diagnostics"), const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize,
                   long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    ~DiagnosticsDlg() override;

protected:
    wxStaticText* m_labelPurpose;
    wxStaticText* m_labelReport;
    wxTextCtrl* m_textReport;
    wxButton* m_buttonCopy;
    wxButton* m_buttonSave;
    wxButton* m_buttonClose;

    virtual void OnCopyClicked(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSaveClicked(wxCommandEvent& event) { event.Skip(); }
};
