#pragma once

// The layout and event wiring of the dialog shown while a status check runs: what is being
// done, a moving bar that says the program is at it, and Cancel. The handler here only lets
// the event's default processing go on.

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

class StatusCheckBusyDlg : public wxDialog
{
protected:
    StatusCheckBusyDlg(wxWindow* parent, wxWindowID id = wxID_ANY,
                       const wxString& title = _("Certificate Status"),
                       const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                       long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    ~StatusCheckBusyDlg() override;

    wxStaticText* m_labelProgress;
    wxGauge* m_gaugeActivity;
    wxButton* m_buttonCancel;

    virtual void OnCancelClicked(wxCommandEvent& event) { event.Skip(); }
};
