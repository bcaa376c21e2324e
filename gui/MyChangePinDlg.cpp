/*
 * Runs the keyboard PIN change: the constructor words the dialog for PIN1 or PIN2, an edit decides
 * anew whether OK is enabled, and OK keeps the typed PINs in the two strings the caller reads
 * before the destructor wipes them.
 */
#include "gui/MyChangePinDlg.h"

#include "gui/AccessibleNames.h"
#include "gui/KeyboardStops.h"
#include "gui/PinEntryRule.h"

MyChangePinDlg::MyChangePinDlg(wxWindow* parent, int triesLeft, bool isPin2)
    : ChangePinDlg(parent), m_isPin2(isPin2)
{
    if (m_isPin2) {
        SetTitle(_("Change PIN2"));
        m_labelFirst->SetLabel(_("Current PIN2 : "));
        m_labelNew->SetLabel(_("New PIN2 : "));
        m_labelConfirm->SetLabel(_("Confirm New PIN2 : "));
    }
    const wxString pinName = m_isPin2 ? _("PIN2") : _("PIN1");
    // The label's own text is the format string. It takes the PIN's name, then the count, and once
    // filled in it cannot be filled again.
    m_labelTries->SetLabel(wxString::Format(m_labelTries->GetLabel(), pinName, triesLeft));
    Layout();
    PrepareKeyboardPinEntry(Fields(), *m_buttonOk, *m_buttonCancel);
    NameControlsForAssistiveTechnologies(*this);
    LeaveDecorationOutOfTabOrder(*this);
}

MyChangePinDlg::~MyChangePinDlg()
{
    WipeKeyboardPinEntry(Fields(), m_currentPin, m_newPin);
}

void MyChangePinDlg::OnTextChanged(wxCommandEvent&)
{
    const std::size_t minimum = MinimumPinLength(m_isPin2);
    // The minimum goes in twice because the current PIN and the new one are held to the same
    // length rule.
    m_buttonOk->Enable(KeyboardPinEntryAcceptable(Fields(), minimum, minimum));
}

void MyChangePinDlg::OnOkClicked(wxCommandEvent& event)
{
    KeepKeyboardPinEntry(Fields(), m_currentPin, m_newPin);
    // The dialog's own OK processing validates the fields and ends the dialog.
    event.Skip();
}

KeyboardPinFields MyChangePinDlg::Fields() const
{
    return {*m_textFirst, *m_textNew, *m_textConfirm};
}
