/*
 * Runs the keyboard PIN unblock: an edit checks the PUK and both entries of the new PIN to enable
 * OK, which keeps them for the caller until the destructor wipes fields and copies alike.
 */
#include "gui/MyUnblockPinDlg.h"

#include "gui/AccessibleNames.h"
#include "gui/KeyboardStops.h"
#include "gui/PinEntryRule.h"

MyUnblockPinDlg::MyUnblockPinDlg(wxWindow* parent, int triesLeft, bool isPin2)
    : UnblockPinDlg(parent), m_isPin2(isPin2)
{
    if (m_isPin2) {
        SetTitle(_("Unblock PIN2"));
        m_labelNew->SetLabel(_("New PIN2 : "));
        m_labelConfirm->SetLabel(_("Confirm New PIN2 : "));
    }
    // Only a number is filled in here, unlike in the PIN change: the tries counted are the PUK's,
    // so the label names no PIN.
    m_labelTries->SetLabel(wxString::Format(m_labelTries->GetLabel(), triesLeft));
    Layout();
    PrepareKeyboardPinEntry(Fields(), *m_buttonOk, *m_buttonCancel);
    NameControlsForAssistiveTechnologies(*this);
    LeaveDecorationOutOfTabOrder(*this);
}

MyUnblockPinDlg::~MyUnblockPinDlg()
{
    WipeKeyboardPinEntry(Fields(), m_puk, m_newPin);
}

void MyUnblockPinDlg::OnTextChanged(wxCommandEvent&)
{
    // The PUK has a fixed minimum length, while that of the new PIN depends on whether it is PIN1
    // or PIN2.
    m_buttonOk->Enable(
        KeyboardPinEntryAcceptable(Fields(), kMinimumPukLength, MinimumPinLength(m_isPin2)));
}

void MyUnblockPinDlg::OnOkClicked(wxCommandEvent& event)
{
    KeepKeyboardPinEntry(Fields(), m_puk, m_newPin);
    // The dialog's own OK processing validates the fields and ends the dialog.
    event.Skip();
}

KeyboardPinFields MyUnblockPinDlg::Fields() const
{
    return {*m_textFirst, *m_textNew, *m_textConfirm};
}
