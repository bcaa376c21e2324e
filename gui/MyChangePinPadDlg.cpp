/*
 * Runs a PIN change on a reader's keypad behind a dialog that tells the holder what to type. Both
 * constructors end in the one taking a KeypadCall, which gives the call to m_operation and then
 * fits the texts to the PIN. The close event is dropped, so closing the window does not end the
 * dialog.
 */
#include "gui/MyChangePinPadDlg.h"

#include "gui/AccessibleNames.h"

MyChangePinPadDlg::MyChangePinPadDlg(wxWindow* parent, int triesLeft, CK_FUNCTION_LIST_PTR module,
                                     CK_SESSION_HANDLE session, bool isPin2)
    : MyChangePinPadDlg(parent, triesLeft, KeypadCall(module, session, PinOperationKind::Change),
                        isPin2)
{}

MyChangePinPadDlg::MyChangePinPadDlg(wxWindow* parent, int triesLeft, const KeypadCall& call,
                                     bool isPin2)
    : ChangePinPadDlg(parent), m_operation(*this, call)
{
    if (isPin2) {
        SetTitle(_("Change PIN2"));
        m_labelPrompt->SetLabel(_("On the card reader's keypad, type:\n"
                                  "1. your current PIN2\n"
                                  "2. the new PIN2\n"
                                  "3. the new PIN2 once more\n"
                                  "Press the reader's OK key after each."));
    }
    const wxString pinName = isPin2 ? _("PIN2") : _("PIN1");
    // The label's initial text is the format string: it takes the PIN's name, then the tries, and
    // can be filled in only once.
    m_labelTries->SetLabel(wxString::Format(m_labelTries->GetLabel(), pinName, triesLeft));
    FitLabels();
    DescribePicture(*m_bitmapPinPad, _("A card reader with its own keypad"));
    NameControlsForAssistiveTechnologies(*this);
}

void MyChangePinPadDlg::OnClose(wxCloseEvent&)
{
    // The module call on the reader cannot be interrupted; the dialog stays until it returns.
}
