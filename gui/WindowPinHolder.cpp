/*
 * Carries a PIN operation's conversation with the holder through modal windows, message boxes and
 * the log. The operation and PIN kind fixed at construction select the wording, which
 * PinMessageFor supplies for each turn; Show and LogLine then deliver it. Secrets come from a
 * keyboard dialog as TypedPins, while a keypad dialog yields only the module's return value. The
 * window is held by reference and must outlive this object.
 */
#include "gui/WindowPinHolder.h"

#include <wx/log.h>
#include <wx/utils.h>

#include "gui/MessageBoxes.h"
#include "gui/MyChangePinDlg.h"
#include "gui/MyChangePinPadDlg.h"
#include "gui/MyCheckPinDlg.h"
#include "gui/MyCheckPinPadDlg.h"
#include "gui/MyUnblockPinDlg.h"
#include "gui/MyUnblockPinPadDlg.h"
#include "gui/PinOutcomeTexts.h"

namespace {

// Either line may be empty and is then skipped. The text goes in as an argument to "%s", so a
// percent sign in it is not read as a format.
void LogLine(const PinMessage& message)
{
    if (!message.logLine.empty())
        wxLogMessage("%s", message.logLine);
    if (!message.noteLogLine.empty())
        wxLogMessage("%s", message.noteLogLine);
}

// The box first, then the log line: the log says what the holder has been shown.
void Show(wxWindow* parent, const PinMessage& message)
{
    switch (message.box) {
    case PinBox::Error:
        ShowErrorBox(parent, message.boxText);
        break;
    case PinBox::Warning:
        ShowWarningBox(parent, message.boxText);
        break;
    case PinBox::Information:
        ShowInformationBox(parent, message.boxText);
        break;
    case PinBox::ErrorQuestion: // asked only where the answer is awaited
    case PinBox::None:
        break;
    }
    LogLine(message);
}

} // namespace

WindowPinHolder::WindowPinHolder(wxTopLevelWindow& window, PinOperationKind operation, PinKind pin)
    : m_window(window), m_operation(operation), m_pin(pin)
{}

void WindowPinHolder::TellRequested()
{
    Show(&m_window, PinMessageFor(m_operation, m_pin, PinTurn::Requested, PinEntryWay::Keyboard));
}

int WindowPinHolder::ShowModalWithIcon(wxDialog& dialog) const
{
    dialog.SetIcon(m_window.GetIcon());
    return dialog.ShowModal();
}

// Returns null when the holder leaves the dialog by anything but OK, so the caller must test the
// pointer before using the secrets.
std::unique_ptr<TypedPins> WindowPinHolder::TypePins(int triesLeft)
{
    switch (m_operation) {
    case PinOperationKind::Change:
        return TypeOn<MyChangePinDlg>(triesLeft, &MyChangePinDlg::GetCurrentPin);
    case PinOperationKind::Unblock:
        return TypeOn<MyUnblockPinDlg>(triesLeft, &MyUnblockPinDlg::GetPuk);
    case PinOperationKind::Check:
        break;
    }
    // A check takes the PIN alone: there is no new one.
    MyCheckPinDlg dialog(&m_window, triesLeft, m_pin == PinKind::Pin2);
    if (ShowModalWithIcon(dialog) != wxID_OK)
        return nullptr;
    // The second string is the new PIN, left empty for a check.
    return std::make_unique<TypedPins>(dialog.GetPin(), wxString());
}

// The login secret has a different getter in each dialog, GetCurrentPin or GetPuk, so the caller
// passes it as a member pointer. The new PIN is read through GetNewPin in both, a name any further
// dialog used here must also offer.
template <class Dialog>
std::unique_ptr<TypedPins> WindowPinHolder::TypeOn(int triesLeft,
                                                   const wxString& (Dialog::*loginSecret)() const)
{
    Dialog dialog(&m_window, triesLeft, m_pin == PinKind::Pin2);
    if (ShowModalWithIcon(dialog) != wxID_OK)
        return nullptr;
    // The dialog wipes its own copies as it goes.
    return std::make_unique<TypedPins>((dialog.*loginSecret)(), dialog.GetNewPin());
}

CK_RV WindowPinHolder::EnterOnKeypad(int triesLeft, const KeypadCall& call)
{
    // The call itself picks the dialog here, not m_operation as in TypePins, so the window matches
    // what the module is asked to do.
    switch (call.Operation()) {
    case PinOperationKind::Change:
        return FollowOnKeypad<MyChangePinPadDlg>(triesLeft, call);
    case PinOperationKind::Unblock:
        return FollowOnKeypad<MyUnblockPinPadDlg>(triesLeft, call);
    case PinOperationKind::Check:
        break;
    }
    return FollowOnKeypad<MyCheckPinPadDlg>(triesLeft, call);
}

template <class Dialog> CK_RV WindowPinHolder::FollowOnKeypad(int triesLeft, const KeypadCall& call)
{
    Dialog dialog(&m_window, triesLeft, call, m_pin == PinKind::Pin2);
    // The modal code is ignored because it does not tell success from failure: PinPadOperation
    // ends its dialog with wxID_OK whatever the module returned. The CK_RV is the answer.
    ShowModalWithIcon(dialog);
    return dialog.GetResult();
}

bool WindowPinHolder::AskRetryAfterWrongSecret()
{
    const PinMessage question =
        PinMessageFor(m_operation, m_pin, PinTurn::RetryQuestion, PinEntryWay::Keyboard);
    // What the card said goes to the log before the holder is asked.
    LogLine(question);
    // Show would skip this box, since it has no way to return an answer. The choice made here then
    // gets a message of its own.
    const bool retry = AskErrorQuestionBox(&m_window, question.boxText);
    Show(&m_window,
         PinMessageFor(m_operation, m_pin, retry ? PinTurn::RetryChosen : PinTurn::RetryDeclined,
                       PinEntryWay::Keyboard));
    return retry;
}

void WindowPinHolder::SayKeypadCannot()
{
    Show(&m_window, PinMessageFor(m_operation, m_pin, PinTurn::KeypadCannot, PinEntryWay::Keypad));
}

void WindowPinHolder::Tell(const PinOutcome& outcome)
{
    Show(&m_window, PinMessageFor(m_operation, m_pin, TurnOf(outcome.kind), outcome.way, outcome.rv,
                                  outcome.triesLeft));
}

// wxWidgets counts these calls, so each BusyBegins needs one BusyEnds or the busy cursor stays.
void WindowPinHolder::BusyBegins()
{
    wxBeginBusyCursor();
}

void WindowPinHolder::BusyEnds()
{
    wxEndBusyCursor();
}
