#pragma once

#include "gui/ChangePinDlg.h"
#include "gui/KeyboardPinEntry.h"

// The keyboard PIN change dialog for PIN1 or PIN2: the tries left, the rule that enables OK,
// and the typed PINs once the user confirms. The PINs are wiped when the dialog goes.
class MyChangePinDlg : public ChangePinDlg
{
public:
    MyChangePinDlg(wxWindow* parent, int triesLeft, bool isPin2);
    ~MyChangePinDlg() override;

    // What was typed, once ShowModal has returned wxID_OK; empty before.
    const wxString& GetCurrentPin() const { return m_currentPin; }
    const wxString& GetNewPin() const { return m_newPin; }

private:
    void OnTextChanged(wxCommandEvent& event) override;
    void OnOkClicked(wxCommandEvent& event) override;

    KeyboardPinFields Fields() const;

    bool m_isPin2;
    wxString m_currentPin;
    wxString m_newPin;
};
