#pragma once

// The keyboard PIN check dialog's layout and event wiring, worded for PIN1: the warning that a
// wrong PIN costs a try, one masked field beside its label, the tries label, OK and Cancel.
// Every handler here only lets the event's default processing go on.

#include <vector>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

class CheckPinDlg : public wxDialog
{
public:
    CheckPinDlg(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = _("Check PIN1"),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxDEFAULT_DIALOG_STYLE);
    ~CheckPinDlg() override;

protected:
    wxStaticText* m_labelWarning;
    wxStaticText* m_labelPin;
    wxTextCtrl* m_textPin;
    wxStaticText* m_labelTries;
    wxPanel* m_panelFiller;
    wxStdDialogButtonSizer* m_buttonSizer;
    wxButton* m_buttonOk;
    wxButton* m_buttonCancel;

    virtual void OnTextChanged(wxCommandEvent& event) { event.Skip(); }
    virtual void OnOkClicked(wxCommandEvent& event) { event.Skip(); }

private:
    // One event connection of the dialog: made in the constructor, undone in the destructor.
    struct EventConnection
    {
        wxEvtHandler* source;
        wxEventType type;
        wxObjectEventFunction handler;
    };
    std::vector<EventConnection> EventConnections();
};
