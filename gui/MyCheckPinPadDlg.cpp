/*
 * Runs a PIN check on a reader's keypad behind a dialog that prompts the holder. The constructor
 * hands the call to m_operation and fits the texts to the PIN; the close event is dropped.
 */
#include "gui/MyCheckPinPadDlg.h"

#include "gui/AccessibleNames.h"

MyCheckPinPadDlg::MyCheckPinPadDlg(wxWindow* parent, int triesLeft, const KeypadCall& call,
                                   bool isPin2)
    : CheckPinPadDlg(parent), m_operation(*this, call)
{
    // PIN1 keeps the title and prompt the base dialog was built with; only PIN2 replaces them.
    if (isPin2) {
        SetTitle(_("Check PIN2"));
        m_labelPrompt->SetLabel(_("On the card reader's keypad, type your PIN2\n"
                                  "and press the reader's OK key.\n"
                                  "Nothing on the card changes, but a wrong PIN2\n"
                                  "uses up one of its tries."));
    }
    const wxString pinName = isPin2 ? _("PIN2") : _("PIN1");
    m_labelTries->SetLabel(wxString::Format(m_labelTries->GetLabel(), pinName, triesLeft));
    FitLabels();
    DescribePicture(*m_bitmapPinPad, _("A card reader with its own keypad"));
    NameControlsForAssistiveTechnologies(*this);
}

void MyCheckPinPadDlg::OnClose(wxCloseEvent&)
{
    // The module call on the reader cannot be interrupted; the dialog stays until it returns.
}
