#pragma once

// The layout and event wiring that the keyboard PIN change and unblock dialogs share: three
// masked fields beside their labels, the tries label, OK and Cancel. Every handler here only
// lets the event's default processing go on.

#include <vector>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

class KeyboardPinDlg : public wxDialog
{
protected:
    // The texts the dialog starts with.
    struct Labels
    {
        wxString first;
        wxString newPin;
        wxString confirmation;
        wxString tries;
    };

    KeyboardPinDlg(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                   const wxSize& size, long style, const wxSize& minimumSize, const Labels& labels);
    ~KeyboardPinDlg() override;

    wxStaticText* m_labelFirst;
    wxTextCtrl* m_textFirst;
    wxStaticText* m_labelNew;
    wxTextCtrl* m_textNew;
    wxStaticText* m_labelConfirm;
    wxTextCtrl* m_textConfirm;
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
