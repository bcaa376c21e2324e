#pragma once

// The layout and event wiring of the preferred-reader dialog: the reader label and its
// drop-down list, OK and Cancel. The handler here only lets the event's default processing
// go on.

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

class ReaderSelectionDlg : public wxDialog
{
public:
    ReaderSelectionDlg(wxWindow* parent, wxWindowID id = wxID_ANY,
                       const wxString& title = wxEmptyString,
                       const wxPoint& pos = wxDefaultPosition,
                       const wxSize& size = wxSize(450, 120), long style = wxDEFAULT_DIALOG_STYLE);
    ~ReaderSelectionDlg() override;

protected:
    wxStaticText* m_labelReader;
    wxComboBox* m_comboReader;
    wxStdDialogButtonSizer* m_buttonSizer;
    wxButton* m_buttonOk;
    wxButton* m_buttonCancel;

    virtual void OnOkClicked(wxCommandEvent& event) { event.Skip(); }
};
