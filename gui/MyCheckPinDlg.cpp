#include "gui/MyCheckPinDlg.h"

#include "gui/AccessibleNames.h"
#include "gui/DigitsOnlyValidator.h"
#include "gui/KeyboardStops.h"
#include "gui/PinEntryRule.h"
#include "gui/WipeString.h"
#include "gui/images/Images.h"

MyCheckPinDlg::MyCheckPinDlg(wxWindow* parent, int triesLeft, bool isPin2)
    : CheckPinDlg(parent), m_isPin2(isPin2)
{
    if (m_isPin2) {
        SetTitle(_("Check PIN2"));
        m_labelWarning->SetLabel(_("Type PIN2 to find out whether you remember it right. Nothing "
                                   "on the card changes, but a "
                                   "wrong PIN2 uses up one of its tries."));
        m_labelWarning->Wrap(FromDIP(320));
        m_labelPin->SetLabel(_("PIN2 : "));
    }
    const wxString pinName = m_isPin2 ? _("PIN2") : _("PIN1");
    m_labelTries->SetLabel(wxString::Format(m_labelTries->GetLabel(), pinName, triesLeft));
    GetSizer()->SetSizeHints(this);

    // Nothing the card would refuse for its length alone costs a try: OK waits for the
    // shortest PIN there can be.
    m_buttonOk->Disable();
    m_buttonOk->SetDefault();
    m_buttonOk->SetBitmap(GetOkButtonBundle(), wxLEFT);
    m_buttonCancel->SetBitmap(GetCancelButtonBundle(), wxLEFT);
    m_textPin->SetValidator(DigitsOnlyValidator());
    m_textPin->SetFocus();
    NameControlsForAssistiveTechnologies(*this);
    LeaveDecorationOutOfTabOrder(*this);
}

MyCheckPinDlg::~MyCheckPinDlg()
{
    WipeString(m_pin);
    // GTK overwrites an entry's text when it deletes it; ChangeValue sends no text event.
    m_textPin->ChangeValue(wxEmptyString);
}

void MyCheckPinDlg::OnTextChanged(wxCommandEvent&)
{
    wxString typed = m_textPin->GetValue();
    m_buttonOk->Enable(typed.length() >= MinimumPinLength(m_isPin2));
    WipeString(typed);
}

void MyCheckPinDlg::OnOkClicked(wxCommandEvent& event)
{
    // An earlier OK that the validator refused left its copy here.
    WipeString(m_pin);
    m_pin = m_textPin->GetValue();
    // The dialog's own OK processing validates the field and ends the dialog.
    event.Skip();
}
