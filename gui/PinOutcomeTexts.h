#pragma once

#include <optional>

#include <wx/string.h>

#include <p11-kit/pkcs11.h>

#include "card/PinKind.h"
#include "pin/PinOperations.h"
#include "pin/PinOutcome.h"

// Each moment of a PIN operation at which the holder or the log may be told something: the
// turns on the way, and each way it ends.
enum class PinTurn
{
    Requested,
    // The card refused the PIN or PUK: the question whether to try again, and the holder's
    // answer.
    RetryQuestion,
    RetryChosen,
    RetryDeclined,
    KeypadCannot,
    Done,
    Cancelled,
    Blocked,
    WrongSecret,
    Locked,
    SlotNotOnCardReader,
    SessionFailed,
    LoginFailed,
    CallFailed,
    AnswerLost
};

PinTurn TurnOf(PinOutcomeKind outcome);

enum class PinBox
{
    None,
    Error,
    Warning,
    Information,
    // The error box with Yes and No.
    ErrorQuestion
};

// What one turn says: the box (its text in the display language) and the log line (in
// English, as the log is always written). An empty text means none.
struct PinMessage
{
    PinBox box = PinBox::None;
    wxString boxText;
    wxString logLine;
    // A second line for the log, after the first: what the holder must know beyond it.
    wxString noteLogLine;
};

// The words of the turn for this operation on this PIN, with the module's answer that led
// to it where the words name it, and the tries left where a check's wrong PIN tells them.
// The way matters only where an unblock tells the log of a keypad entry alone.
PinMessage PinMessageFor(PinOperationKind operation, PinKind pin, PinTurn turn, PinEntryWay way,
                         CK_RV rv = CKR_OK, std::optional<int> triesLeft = std::nullopt);

// "PIN1" or "PIN2", in the display language.
wxString PinName(PinKind pin);
