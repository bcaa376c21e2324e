/*
 * Readies the pinpad unblock dialog before it is shown: both constructors end in the one taking a
 * KeypadCall, which hands the call to the operation member and then sets the texts.
 */
#include "gui/MyUnblockPinPadDlg.h"

#include "gui/AccessibleNames.h"

MyUnblockPinPadDlg::MyUnblockPinPadDlg(wxWindow* parent, int triesLeft, CK_FUNCTION_LIST_PTR module,
                                       CK_SESSION_HANDLE session, bool isPin2)
    : MyUnblockPinPadDlg(parent, triesLeft, KeypadCall(module, session, PinOperationKind::Unblock),
                         isPin2)
{}

MyUnblockPinPadDlg::MyUnblockPinPadDlg(wxWindow* parent, int triesLeft, const KeypadCall& call,
                                       bool isPin2)
    : UnblockPinPadDlg(parent), m_operation(*this, call)
{
    // For PIN1 the title and prompt set by the base class stay.
    if (isPin2) {
        SetTitle(_("Unblock PIN2"));
        m_labelPrompt->SetLabel(_("On the card reader's keypad, type:\n"
                                  "1. the PUK\n"
                                  "2. the new PIN2\n"
                                  "3. the new PIN2 once more\n"
                                  "Press the reader's OK key after each."));
    }
    // The label's own text is the format, so this can fill in the count only once.
    m_labelTries->SetLabel(wxString::Format(m_labelTries->GetLabel(), triesLeft));
    // Measures the labels as they now read, so it must follow the text changes above.
    FitLabels();
    DescribePicture(*m_bitmapPinPad, _("A card reader with its own keypad"));
    NameControlsForAssistiveTechnologies(*this);
}

void MyUnblockPinPadDlg::OnClose(wxCloseEvent&)
{
    // The module calls on the reader cannot be interrupted; the dialog stays until they return.
}
