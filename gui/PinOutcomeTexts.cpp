// Everything the holder and the log are told during a PIN change, unblock or check, in one
// table: for each operation and each turn, the box and its text, and the log line. An unblock
// tells the log little: only what happened on the reader's keypad, which the holder cannot see
// anywhere else.

#include "gui/PinOutcomeTexts.h"

#include <wx/intl.h>
#include <wx/translation.h>

#include "card/ReturnValueNames.h"
#include "pin/PinState.h"

namespace {

// Which way of entry a row is for.
enum class Way
{
    Any,
    Keyboard,
    Keypad
};

// What the "%s" of a row's texts stand for, in order. The box and the log line of a row
// name the same things.
enum class Args
{
    None,
    Pin,
    ReturnValue,
    ReturnValueAndPin,
    // As ReturnValueAndPin, and the box says under it why the card refused the new PIN.
    ReturnValueAndPinWithReason,
    // As ReturnValueAndPin, and the box and the log say under it that the card may or may
    // not have taken the new PIN, which to try first and that the card counts the tries.
    ReturnValueAndPinAnswerLost,
    // As Pin, and the box and the log say under it how many tries the card has left, when
    // its token told.
    PinAndTriesLeft
};

struct Row
{
    PinOperationKind operation;
    PinTurn turn;
    Way way;
    PinBox box;
    const char* boxText; // translated when shown; nullptr: no box
    const char* logLine; // nullptr: nothing logged
    Args args;
};

constexpr PinOperationKind kChange = PinOperationKind::Change;
constexpr PinOperationKind kUnblock = PinOperationKind::Unblock;
constexpr PinOperationKind kCheck = PinOperationKind::Check;
constexpr const char* kNone = nullptr;

const char kSessionFailed[] =
    wxTRANSLATE("Error \"%s\" occured while opening a session on the smart card");
const char kSessionFailedLog[] = "Error \"%s\" occured while opening a session on the smart card";
const char kCancelledLog[] = "Request canceled by user";
const char kChangeFailed[] = wxTRANSLATE("Error \"%s\" while changing %s of the card");
const char kChangeFailedLog[] = "Error \"%s\" while changing %s of the card";
const char kUnblockFailed[] = wxTRANSLATE("Error \"%s\" while unblocking %s of the card");

// clang-format off
const Row kRows[] = {
    // Change: every turn goes to the log too.
    {kChange, PinTurn::Requested, Way::Any, PinBox::None, kNone,
     "Change of %s requested", Args::Pin},
    {kChange, PinTurn::RetryQuestion, Way::Any, PinBox::ErrorQuestion,
     wxTRANSLATE("The current %s your entered is incorrect.\nDo you want to retry?"),
     "The current %s entered is incorrect.", Args::Pin},
    {kChange, PinTurn::RetryChosen, Way::Any, PinBox::None, kNone, "Retrying...", Args::None},
    {kChange, PinTurn::RetryDeclined, Way::Any, PinBox::None, kNone, "Change PIN stopped",
     Args::None},
    // The keyboard dialog follows without a word.
    {kChange, PinTurn::KeypadCannot, Way::Any, PinBox::None, kNone, kNone, Args::None},
    // Confirmed from the keypad as from the keyboard: the pinpad dialog closing does not by
    // itself tell the holder that the card took the new PIN.
    {kChange, PinTurn::Done, Way::Any, PinBox::Information,
     wxTRANSLATE("%s has been changed successfully"), "%s has been changed successfully",
     Args::Pin},
    {kChange, PinTurn::Cancelled, Way::Any, PinBox::None, kNone, kCancelledLog, Args::None},
    {kChange, PinTurn::Blocked, Way::Any, PinBox::Error, wxTRANSLATE("%s of the card is blocked"),
     "%s of the card is blocked", Args::Pin},
    // The question before said it all.
    {kChange, PinTurn::WrongSecret, Way::Any, PinBox::None, kNone, kNone, Args::None},
    {kChange, PinTurn::Locked, Way::Any, PinBox::Error, wxTRANSLATE("The %s of the card is locked."),
     "The %s of the card is locked.", Args::Pin},
    {kChange, PinTurn::SlotNotOnCardReader, Way::Any, PinBox::Error, kSessionFailed,
     kSessionFailedLog, Args::ReturnValue},
    {kChange, PinTurn::SessionFailed, Way::Any, PinBox::Error, kSessionFailed, kSessionFailedLog,
     Args::ReturnValue},
    {kChange, PinTurn::LoginFailed, Way::Any, PinBox::Error,
     wxTRANSLATE("Error \"%s\" while authenticating to the card"),
     "Error \"%s\" while authenticating to the card", Args::ReturnValue},
    {kChange, PinTurn::CallFailed, Way::Any, PinBox::Error, kChangeFailed, kChangeFailedLog,
     Args::ReturnValueAndPinWithReason},
    {kChange, PinTurn::AnswerLost, Way::Any, PinBox::Error, kChangeFailed, kChangeFailedLog,
     Args::ReturnValueAndPinAnswerLost},

    // Unblock: the boxes, and the log only for what the keypad did.
    {kUnblock, PinTurn::Requested, Way::Any, PinBox::None, kNone, kNone, Args::None},
    {kUnblock, PinTurn::RetryQuestion, Way::Any, PinBox::ErrorQuestion,
     wxTRANSLATE("The PUK your entered is incorrect.\nDo you want to retry?"), kNone, Args::None},
    {kUnblock, PinTurn::RetryChosen, Way::Any, PinBox::None, kNone, kNone, Args::None},
    {kUnblock, PinTurn::RetryDeclined, Way::Any, PinBox::None, kNone, kNone, Args::None},
    {kUnblock, PinTurn::KeypadCannot, Way::Any, PinBox::Warning,
     wxTRANSLATE("Your PinPAD doesn't support PIN modification"), kNone, Args::None},
    {kUnblock, PinTurn::Done, Way::Any, PinBox::Information,
     wxTRANSLATE("%s has been unblocked successfully"), kNone, Args::Pin},
    {kUnblock, PinTurn::Cancelled, Way::Keyboard, PinBox::None, kNone, kNone, Args::None},
    {kUnblock, PinTurn::Cancelled, Way::Keypad, PinBox::None, kNone, kCancelledLog, Args::None},
    {kUnblock, PinTurn::Blocked, Way::Any, PinBox::Error, wxTRANSLATE("PUK of the card is blocked"),
     kNone, Args::None},
    {kUnblock, PinTurn::WrongSecret, Way::Any, PinBox::None, kNone, kNone, Args::None},
    {kUnblock, PinTurn::Locked, Way::Any, PinBox::Error, wxTRANSLATE("The PUK of the card is locked."),
     kNone, Args::None},
    {kUnblock, PinTurn::SlotNotOnCardReader, Way::Any, PinBox::Error, kSessionFailed, kNone,
     Args::ReturnValue},
    {kUnblock, PinTurn::SessionFailed, Way::Keyboard, PinBox::Error, kSessionFailed, kNone,
     Args::ReturnValue},
    {kUnblock, PinTurn::SessionFailed, Way::Keypad, PinBox::Error, kSessionFailed,
     kSessionFailedLog, Args::ReturnValue},
    {kUnblock, PinTurn::LoginFailed, Way::Any, PinBox::Error,
     wxTRANSLATE("Error \"%s\" while verifying the PUK of the card"), kNone, Args::ReturnValue},
    {kUnblock, PinTurn::CallFailed, Way::Any, PinBox::Error, kUnblockFailed, kNone,
     Args::ReturnValueAndPinWithReason},
    // The log hears of it, whichever way the PUK was typed: a later look at the log must be
    // able to explain a card whose PIN works again, or not, after a box that said neither.
    {kUnblock, PinTurn::AnswerLost, Way::Any, PinBox::Error, kUnblockFailed, kNone,
     Args::ReturnValueAndPinAnswerLost},

    // Check: every end goes to the log, the PIN never. A wrong PIN ends the check with the
    // tries left rather than a question: each try costs one of the card's.
    {kCheck, PinTurn::Requested, Way::Any, PinBox::None, kNone, "Check of %s requested",
     Args::Pin},
    // The keyboard dialog follows without a word.
    {kCheck, PinTurn::KeypadCannot, Way::Any, PinBox::None, kNone, kNone, Args::None},
    {kCheck, PinTurn::Done, Way::Any, PinBox::Information, wxTRANSLATE("%s is correct"),
     "%s is correct", Args::Pin},
    {kCheck, PinTurn::Cancelled, Way::Any, PinBox::None, kNone, kCancelledLog, Args::None},
    {kCheck, PinTurn::Blocked, Way::Any, PinBox::Error,
     wxTRANSLATE("%s is blocked: unblock it with the PUK"), "%s of the card is blocked",
     Args::Pin},
    {kCheck, PinTurn::WrongSecret, Way::Any, PinBox::Error,
     wxTRANSLATE("The %s you entered is not correct."), "The %s entered is not correct",
     Args::PinAndTriesLeft},
    // Refused at its last try, or at a login the flags had not warned of.
    {kCheck, PinTurn::Locked, Way::Any, PinBox::Error,
     wxTRANSLATE("The card did not accept the PIN, and %s is now blocked: unblock it with the "
                 "PUK."),
     "The %s of the card is locked.", Args::Pin},
    {kCheck, PinTurn::SlotNotOnCardReader, Way::Any, PinBox::Error, kSessionFailed,
     kSessionFailedLog, Args::ReturnValue},
    {kCheck, PinTurn::SessionFailed, Way::Any, PinBox::Error, kSessionFailed, kSessionFailedLog,
     Args::ReturnValue},
    {kCheck, PinTurn::LoginFailed, Way::Any, PinBox::Error,
     wxTRANSLATE("Error \"%s\" while checking %s of the card"),
     "Error \"%s\" while checking %s of the card", Args::ReturnValueAndPin},
};
// clang-format on

// Why the card refused a new PIN, in words the holder can act on, under the module's own
// answer: a keypad reader answers two entries of the new PIN that differ with
// CKR_PIN_INVALID, and a card takes a PIN only within its lengths (CKR_PIN_LEN_RANGE). Any
// other answer has no reason added.
struct RefusalReason
{
    CK_RV rv;
    const char* text; // "%s": the PIN's name
};

const RefusalReason kNewPinRefusalReasons[] = {
    {CKR_PIN_INVALID, wxTRANSLATE("The new %s was typed differently the second time, or the "
                                  "card did not accept it. Please try again.")},
    {CKR_PIN_LEN_RANGE,
     wxTRANSLATE("The new %s is too short or too long for the card. Please try again.")},
};

// Under the box of a change or unblock whose answer was lost: the card may hold either PIN,
// and only the holder's next tries can tell, each of which the card counts. "%s": the PIN's
// name, each time. The log gets the same words in English.
const char kChangeAnswerLost[] = wxTRANSLATE(
    "The card's answer never arrived, so %s may or may not have been changed. Next time, try "
    "the new %s first, and the old one only if the card refuses it: the card counts every "
    "wrong try and blocks %s when none are left.");
const char kUnblockAnswerLost[] = wxTRANSLATE(
    "The card's answer never arrived, so %s may or may not have been unblocked. Next time, "
    "try the new %s first; if the card says %s is blocked, unblock it again with the PUK. The "
    "card counts every wrong try of the PIN and of the PUK.");

// Under the box of a session or a login that failed with an answer a module gives when the
// card went: the return value alone tells the holder nothing to do. Nothing was sent that
// could change the PIN. "%s": the PIN's name.
const char kCardUnreachable[] =
    wxTRANSLATE("The card could not be reached; it may have been taken out. %s was left as it "
                "was. Put the card in the reader, press \"Connect to a card reader\" and try "
                "again.");

bool CardMayBeGoneAt(PinTurn turn, CK_RV rv)
{
    switch (turn) {
    case PinTurn::SlotNotOnCardReader:
    case PinTurn::SessionFailed:
    case PinTurn::LoginFailed:
        return AnswerMayBeLost(rv);
    default:
        return false;
    }
}

wxString EveryPinName(const wxString& text, const wxString& pinName)
{
    return wxString::Format(text, pinName, pinName, pinName);
}

bool WayMatches(Way rowWay, PinEntryWay way)
{
    switch (rowWay) {
    case Way::Keyboard:
        return way == PinEntryWay::Keyboard;
    case Way::Keypad:
        return way == PinEntryWay::Keypad;
    case Way::Any:
        break;
    }
    return true;
}

const Row* FindRow(PinOperationKind operation, PinTurn turn, PinEntryWay way)
{
    for (const Row& row : kRows) {
        if (row.operation == operation && row.turn == turn && WayMatches(row.way, way))
            return &row;
    }
    return nullptr;
}

wxString Filled(const wxString& text, Args args, const wxString& pinName, CK_RV rv)
{
    switch (args) {
    case Args::None:
        return text;
    case Args::Pin:
    case Args::PinAndTriesLeft:
        return wxString::Format(text, pinName);
    case Args::ReturnValue:
        return wxString::Format(text, GetReturnValueName(rv));
    case Args::ReturnValueAndPin:
    case Args::ReturnValueAndPinWithReason:
    case Args::ReturnValueAndPinAnswerLost:
        break;
    }
    return wxString::Format(text, GetReturnValueName(rv), pinName);
}

wxString NewPinRefusalReason(CK_RV rv, const wxString& pinName)
{
    for (const RefusalReason& reason : kNewPinRefusalReasons) {
        if (reason.rv == rv)
            return wxString::Format(wxGetTranslation(reason.text), pinName);
    }
    return wxString();
}

// The log's count of the tries, in English as the log is written.
wxString TriesLeftLogPart(int tries)
{
    if (tries == 1)
        return "; last try left";
    return wxString::Format("; %d tries left", tries);
}

} // namespace

PinTurn TurnOf(PinOutcomeKind outcome)
{
    switch (outcome) {
    case PinOutcomeKind::Done:
        return PinTurn::Done;
    case PinOutcomeKind::Cancelled:
        return PinTurn::Cancelled;
    case PinOutcomeKind::Blocked:
        return PinTurn::Blocked;
    case PinOutcomeKind::WrongSecret:
        return PinTurn::WrongSecret;
    case PinOutcomeKind::Locked:
        return PinTurn::Locked;
    case PinOutcomeKind::SlotNotOnCardReader:
        return PinTurn::SlotNotOnCardReader;
    case PinOutcomeKind::SessionFailed:
        return PinTurn::SessionFailed;
    case PinOutcomeKind::LoginFailed:
        return PinTurn::LoginFailed;
    case PinOutcomeKind::AnswerLost:
        return PinTurn::AnswerLost;
    case PinOutcomeKind::CallFailed:
        break;
    }
    return PinTurn::CallFailed;
}

wxString PinName(PinKind pin)
{
    return pin == PinKind::Pin2 ? _("PIN2") : _("PIN1");
}

PinMessage PinMessageFor(PinOperationKind operation, PinKind pin, PinTurn turn, PinEntryWay way,
                         CK_RV rv, std::optional<int> triesLeft)
{
    PinMessage message;
    const Row* row = FindRow(operation, turn, way);
    if (!row)
        return message;
    const wxString pinName = PinName(pin);
    if (row->boxText) {
        message.box = row->box;
        message.boxText = Filled(wxGetTranslation(row->boxText), row->args, pinName, rv);
        if (row->args == Args::ReturnValueAndPinWithReason) {
            const wxString reason = NewPinRefusalReason(rv, pinName);
            if (!reason.empty())
                message.boxText += "\n" + reason;
        }
        if (CardMayBeGoneAt(turn, rv))
            message.boxText += "\n" + wxString::Format(wxGetTranslation(kCardUnreachable), pinName);
    }
    if (row->logLine)
        message.logLine = Filled(row->logLine, row->args, pinName, rv);
    if (row->args == Args::PinAndTriesLeft && triesLeft) {
        message.boxText += "\n" + PinTriesText(pinName, *triesLeft);
        message.logLine += TriesLeftLogPart(*triesLeft);
    }
    if (row->args == Args::ReturnValueAndPinAnswerLost) {
        const char* note = operation == kChange ? kChangeAnswerLost : kUnblockAnswerLost;
        message.boxText += "\n" + EveryPinName(wxGetTranslation(note), pinName);
        // Untranslated, as the log line above it.
        message.noteLogLine = EveryPinName(note, pinName);
    }
    return message;
}
