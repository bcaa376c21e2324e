#pragma once

#include "gui/CheckPinDlg.h"

// The keyboard PIN check dialog for PIN1 or PIN2: the tries left, OK enabled once the entry
// is as long as the PIN must be, and the typed PIN once the holder confirms. The PIN is wiped
// when the dialog goes.
class MyCheckPinDlg : public CheckPinDlg
{
public:
    MyCheckPinDlg(wxWindow* parent, int triesLeft, bool isPin2);
    ~MyCheckPinDlg() override;

    // What was typed, once ShowModal has returned wxID_OK; empty before.
    const wxString& GetPin() const { return m_pin; }

private:
    void OnTextChanged(wxCommandEvent& event) override;
    void OnOkClicked(wxCommandEvent& event) override;

    bool m_isPin2;
    wxString m_pin;
};
