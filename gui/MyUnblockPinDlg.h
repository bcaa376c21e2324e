#pragma once

#include "gui/KeyboardPinEntry.h"
#include "gui/UnblockPinDlg.h"

// The keyboard PIN unblock dialog for PIN1 or PIN2: the PUK's tries left, the rule that
// enables OK, and the typed PUK and new PIN once the user confirms. Both are wiped when the
// dialog goes.
class MyUnblockPinDlg : public UnblockPinDlg
{
public:
    MyUnblockPinDlg(wxWindow* parent, int triesLeft, bool isPin2);
    ~MyUnblockPinDlg() override;

    // What was typed, once ShowModal has returned wxID_OK; empty before.
    const wxString& GetPuk() const { return m_puk; }
    const wxString& GetNewPin() const { return m_newPin; }

private:
    void OnTextChanged(wxCommandEvent& event) override;
    void OnOkClicked(wxCommandEvent& event) override;

    KeyboardPinFields Fields() const;

    bool m_isPin2;
    wxString m_puk;
    wxString m_newPin;
};
