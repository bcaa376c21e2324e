#include "FaultSweepExpectations.h"

#include <map>

#include "sim-middleware/personalisation/DemoHolder.h"

namespace fault_sweep {

namespace {

using Lines = std::vector<std::string>;
using Meetings = std::vector<Meeting>;

Meeting Keyboard()
{
    return {Meeting::Kind::Keyboard, ""};
}
Meeting WrongOnKeyboard()
{
    return {Meeting::Kind::WrongOnKeyboard, ""};
}
Meeting PinPad()
{
    return {Meeting::Kind::PinPad, ""};
}
Meeting Question(const std::string& text)
{
    return {Meeting::Kind::RetryQuestion, text};
}
Meeting Error(const std::string& text)
{
    return {Meeting::Kind::Error, text};
}
Meeting Warning(const std::string& text)
{
    return {Meeting::Kind::Warning, text};
}
Meeting Information(const std::string& text)
{
    return {Meeting::Kind::Information, text};
}

Outcome Meets(Meetings meetings, Lines log)
{
    return {std::move(meetings), std::move(log), true, {}};
}

template <class Sequence> Sequence operator+(Sequence first, const Sequence& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// ---- PIN change ---------------------------------------------------------------------------
// The holder types the right PINs; "Change of PIN1 requested" is always logged first. A
// failing logout or close is not the holder's business: the change has been made.

SweepTable ChangeTable(const std::string& pin, bool pinPad, bool retry)
{
    const std::string requested = "Change of " + pin + " requested";
    const std::string session = "Error \"%s\" occured while opening a session on the smart card";
    const std::string login = "Error \"%s\" while authenticating to the card";
    const std::string changing = "Error \"%s\" while changing " + pin + " of the card";
    const std::string changed = pin + " has been changed successfully";
    const std::string question =
        "The current " + pin + " your entered is incorrect.\nDo you want to retry?";
    const Lines wrongThenYes = {requested, "The current " + pin + " entered is incorrect.",
                                "Retrying..."};

    if (!pinPad && !retry) {
        const Outcome success = Meets({Keyboard(), Information(changed)}, {requested, changed});
        return {
            success,
            {{"C_GetTokenInfo", 1, false, success}, // the keyboard offers 3 tries
             {"C_OpenSession", 1, false, Meets({Keyboard(), Error(session)}, {requested, session})},
             {"C_Login", 1, false, Meets({Keyboard(), Error(login)}, {requested, login})},
             {"C_SetPIN", 1, false, Meets({Keyboard(), Error(changing)}, {requested, changing})},
             {"C_Logout", 1, false, success},
             {"C_CloseSession", 1, false, success}}};
    }
    if (pinPad && !retry) {
        // Done on the keypad, the change is confirmed as from the keyboard.
        const Outcome success = Meets({PinPad(), Information(changed)}, {requested, changed});
        return {success,
                {{"C_GetTokenInfo", 1, false,
                  Meets({Keyboard(), Information(changed)}, {requested, changed})},
                 {"C_OpenSession", 1, false, Meets({Error(session)}, {requested, session})},
                 {"C_SetPIN", 1, true, Meets({PinPad(), Error(changing)}, {requested, changing})},
                 {"C_CloseSession", 1, false, success}}};
    }
    if (!pinPad) {
        const Meetings firstTry = {WrongOnKeyboard(), Question(question), Keyboard()};
        const Outcome success =
            Meets(firstTry + Meetings{Information(changed)}, wrongThenYes + Lines{changed});
        return {
            success,
            {{"C_GetTokenInfo", 1, false, success},
             {"C_OpenSession", 1, false,
              Meets({WrongOnKeyboard(), Error(session)}, {requested, session})},
             // The login that refuses the wrong PIN.
             {"C_Login", 1, false, Meets({WrongOnKeyboard(), Error(login)}, {requested, login})},
             // The close after the question: the second try goes on.
             {"C_CloseSession", 1, false, success},
             {"C_GetTokenInfo", 2, false, success},
             {"C_OpenSession", 2, false,
              Meets(firstTry + Meetings{Error(session)}, wrongThenYes + Lines{session})},
             {"C_Login", 2, false,
              Meets(firstTry + Meetings{Error(login)}, wrongThenYes + Lines{login})},
             {"C_SetPIN", 1, false,
              Meets(firstTry + Meetings{Error(changing)}, wrongThenYes + Lines{changing})},
             {"C_Logout", 1, false, success},
             {"C_CloseSession", 2, false, success}}};
    }
    // On the keypad: a wrong PIN, Yes, then the right one.
    const Outcome success = Meets({PinPad(), Question(question), PinPad(), Information(changed)},
                                  wrongThenYes + Lines{changed});
    const Outcome keyboardInstead = Meets({Keyboard(), Information(changed)}, {requested, changed});
    return {success,
            {{"C_GetTokenInfo", 1, false, keyboardInstead},
             {"C_OpenSession", 1, false, Meets({Error(session)}, {requested, session})},
             // The keypad call that would have refused the wrong PIN.
             {"C_SetPIN", 1, true, Meets({PinPad(), Error(changing)}, {requested, changing})},
             {"C_CloseSession", 1, false, success},
             {"C_GetTokenInfo", 2, false,
              Meets({PinPad(), Question(question), Keyboard(), Information(changed)},
                    wrongThenYes + Lines{changed})},
             {"C_OpenSession", 2, false,
              Meets({PinPad(), Question(question), Error(session)}, wrongThenYes + Lines{session})},
             {"C_SetPIN", 2, true,
              Meets({PinPad(), Question(question), PinPad(), Error(changing)},
                    wrongThenYes + Lines{changing})},
             {"C_CloseSession", 2, false, success}}};
}

// ---- PIN unblock --------------------------------------------------------------------------
// The holder types the right PUK and a new PIN. An unblock logs only a session that cannot be
// opened for the keypad.

SweepTable UnblockTable(const std::string& pin, bool pinPad, bool retry)
{
    const std::string session = "Error \"%s\" occured while opening a session on the smart card";
    const std::string login = "Error \"%s\" while verifying the PUK of the card";
    const std::string unblocking = "Error \"%s\" while unblocking " + pin + " of the card";
    const std::string unblocked = pin + " has been unblocked successfully";
    const std::string question = "The PUK your entered is incorrect.\nDo you want to retry?";

    if (!pinPad && !retry) {
        const Outcome success = Meets({Keyboard(), Information(unblocked)}, {});
        return {success,
                {{"C_GetTokenInfo", 1, false, success},
                 {"C_OpenSession", 1, false, Meets({Keyboard(), Error(session)}, {})},
                 {"C_Login", 1, false, Meets({Keyboard(), Error(login)}, {})},
                 {"C_InitPIN", 1, false, Meets({Keyboard(), Error(unblocking)}, {})},
                 {"C_Logout", 1, false, success},
                 {"C_CloseSession", 1, false, success}}};
    }
    if (pinPad && !retry) {
        const Outcome success = Meets({PinPad(), Information(unblocked)}, {});
        return {success,
                {{"C_GetTokenInfo", 1, false, Meets({Keyboard(), Information(unblocked)}, {})},
                 {"C_OpenSession", 1, false, Meets({Error(session)}, {session})},
                 // The keypad's login and new PIN: either failing is the unblock's failure.
                 {"C_Login", 1, true, Meets({PinPad(), Error(unblocking)}, {})},
                 {"C_InitPIN", 1, true, Meets({PinPad(), Error(unblocking)}, {})},
                 {"C_CloseSession", 1, false, success}}};
    }
    if (!pinPad) {
        const Meetings firstTry = {WrongOnKeyboard(), Question(question), Keyboard()};
        const Outcome success = Meets(firstTry + Meetings{Information(unblocked)}, {});
        return {success,
                {{"C_GetTokenInfo", 1, false, success},
                 {"C_OpenSession", 1, false, Meets({WrongOnKeyboard(), Error(session)}, {})},
                 // The login that refuses the wrong PUK.
                 {"C_Login", 1, false, Meets({WrongOnKeyboard(), Error(login)}, {})},
                 {"C_CloseSession", 1, false, success},
                 {"C_GetTokenInfo", 2, false, success},
                 {"C_OpenSession", 2, false, Meets(firstTry + Meetings{Error(session)}, {})},
                 {"C_Login", 2, false, Meets(firstTry + Meetings{Error(login)}, {})},
                 {"C_InitPIN", 1, false, Meets(firstTry + Meetings{Error(unblocking)}, {})},
                 {"C_Logout", 1, false, success},
                 {"C_CloseSession", 2, false, success}}};
    }
    const Meetings firstTry = {PinPad(), Question(question)};
    const Outcome success = Meets(firstTry + Meetings{PinPad(), Information(unblocked)}, {});
    return {success,
            {{"C_GetTokenInfo", 1, false, Meets({Keyboard(), Information(unblocked)}, {})},
             {"C_OpenSession", 1, false, Meets({Error(session)}, {session})},
             // The keypad's login that would have refused the wrong PUK.
             {"C_Login", 1, true, Meets({PinPad(), Error(unblocking)}, {})},
             {"C_CloseSession", 1, false, success},
             {"C_GetTokenInfo", 2, false,
              Meets(firstTry + Meetings{Keyboard(), Information(unblocked)}, {})},
             {"C_OpenSession", 2, false, Meets(firstTry + Meetings{Error(session)}, {session})},
             {"C_Login", 2, true, Meets(firstTry + Meetings{PinPad(), Error(unblocking)}, {})},
             {"C_InitPIN", 1, true, Meets(firstTry + Meetings{PinPad(), Error(unblocking)}, {})},
             {"C_CloseSession", 2, false, success}}};
}

// PIN2's operations first make sure that its slot is on the card's reader: a slot that cannot
// be described is refused like a session that cannot be opened, before any dialog.
SweepTable PinTable(const FlowDescription& flow)
{
    const std::string pin = flow.isPin2 ? "PIN2" : "PIN1";
    const bool change = flow.kind == FlowKind::ChangePin;
    SweepTable table = change ? ChangeTable(pin, flow.pinPad, flow.retry)
                              : UnblockTable(pin, flow.pinPad, flow.retry);
    // The window then reads the PIN's token for its tries line; when it cannot, the line goes
    // empty, and nothing else changes.
    int tokenReads = 0;
    for (const SweepRow& row : table.rows)
        tokenReads += row.function == "C_GetTokenInfo" ? 1 : 0;
    table.rows.push_back({"C_GetTokenInfo", tokenReads + 1, false, table.success});
    if (!flow.isPin2)
        return table;
    const std::string refused = "Error \"%s\" occured while opening a session on the smart card";
    const Outcome readerCheckFails =
        change ? Meets({Error(refused)}, {"Change of " + pin + " requested", refused})
               : Meets({Error(refused)}, {});
    table.rows.insert(table.rows.begin(), {{"C_GetSlotInfo", 1, false, readerCheckFails},
                                           {"C_GetSlotInfo", 2, false, readerCheckFails}});
    return table;
}

// ---- Reader selection ---------------------------------------------------------------------

const char kNoReader[] = "{No Prefered Reader}";

// The dialog's entries when the slot information of skipped cannot be read (0: all can).
Lines ReaderEntries(const std::vector<SlotName>& slots, CK_SLOT_ID skipped)
{
    Lines entries{kNoReader};
    for (const SlotName& slot : slots) {
        if (slot.slot == skipped)
            continue;
        // A reader's slots follow one another: they give one entry.
        if (entries.size() > 1 && entries.back() == slot.reader)
            continue;
        entries.push_back(slot.reader);
    }
    return entries;
}

// The window starts connected to the card, with no preferred reader and the module in use.
SweepTable ReaderSelectionTable(const std::vector<SlotName>& slots)
{
    const std::string initialise = "Error %s occured while initilizing the PKCS#11 module.";
    Outcome success;
    success.readerEntries = ReaderEntries(slots, 0);
    Outcome noReaders = success;
    noReaders.readerEntries = {kNoReader};
    Outcome disconnected = success;
    disconnected.connected = false;
    auto without = [&](std::size_t index) {
        Outcome outcome = success;
        outcome.readerEntries = ReaderEntries(slots, slots.at(index).slot);
        return outcome;
    };
    return {success,
            {{"C_Initialize", 1, false, Meets({Error(initialise)}, {initialise})},
             // The slot count after the initialisation, then the look at the connection.
             {"C_GetSlotList", 1, false, success},
             {"C_GetSlotList", 2, false, success},
             {"C_WaitForSlotEvent", 1, false, success},
             // The connected card's slot cannot be vouched for.
             {"C_GetSlotInfo", 1, false, disconnected},
             // The reader list: its count, the list, each slot.
             {"C_GetSlotList", 3, false, noReaders},
             {"C_GetSlotList", 4, false, noReaders},
             {"C_GetSlotInfo", 2, false, without(0)},
             {"C_GetSlotInfo", 3, false, without(1)},
             {"C_GetSlotInfo", 4, false, without(2)}}};
}

// ---- Connect ------------------------------------------------------------------------------
// From a window that is not connected, with the module in use and no preferred reader, over
// the holder's card in the first reader's two slots. A successful connect turns to the card
// page, and leaving the Welcome page looks at the card once more: the connection stands.

SweepTable ConnectTable(const std::vector<SlotName>& slots)
{
    const std::string reader = slots.at(0).reader;
    const std::string slot = std::to_string(slots.at(0).slot);
    const std::string issuer = std::string("\t\tAuthority Name = ") + personalisation::kDemoIssuer;
    auto found = [&](const std::string& kind) {
        return Lines{"\t" + kind + " certificate found", "\t\tSubject = Dārta Smilškalne",
                     "\t\tPersonal Number = PNOLV-120389-10111", issuer};
    };

    const Lines reading = {"Reading the content of a smart card",
                           "Reading content of the card on reader \"" + reader + "\""};
    const std::string pin1Label = "Token Label = Smilškalne (Authentication PIN)";
    const std::string lookingPin1 = "Looking for Authentication/Ciphering certificate(s)";
    const Lines parsingPin1 = {"Parsing 2 certificates found on authentication/ciphering slot."};
    const Lines pin1Certificates =
        parsingPin1 + found("Authentication") + found("Ciphering") + Lines{"Parsing OK"};
    const std::string lookingPin2 = "Looking for Signature certificate";
    const std::string pin2Label = "Token Label = Smilškalne (Signature PIN)";
    const Lines pin2Certificates = Lines{"Parsing 1 certificates found on signature slot."} +
                                   found("Signing") + Lines{"Parsing OK"};
    const Lines pin1 = reading + Lines{pin1Label, lookingPin1} + pin1Certificates;
    const Lines pin2 = Lines{lookingPin2, pin2Label} + pin2Certificates;
    const Lines connectLog = pin1 + pin2;

    const Outcome success = Meets({}, connectLog);
    auto notConnected = [](Meetings meetings, Lines log) {
        Outcome outcome = Meets(std::move(meetings), std::move(log));
        outcome.connected = false;
        return outcome;
    };
    const std::string initialise = "Error %s occured while initilizing the PKCS#11 module.";
    const std::string looking = "Error \"%s\" occured while looking for inserted smart cards.";
    const std::string unreadable = "Error %s occured while reading card information";
    const std::string session = "Error %s occured while opening a session on the smart card";
    const std::string signatureSession =
        "Error \"%s\" occured while opening a session on the smart card";
    const std::string unreadableCertificate = "Failed to read certificate from the card";
    const std::string noPin1Certificate =
        "No Authentication or Ciphering certificate found on the card";
    const std::string noPin2Certificate = "No Signature certificate found on the card";
    const std::string alone = "The token is alone on its reader: all of its certificates are "
                              "read as the card's one application";

    // The second application without its certificates: the first one connects the card.
    const Outcome pin2Unreadable = Meets({Warning(noPin2Certificate)},
                                         pin1 + Lines{lookingPin2, pin2Label, noPin2Certificate});
    // One of the first application's certificates cannot be read: the other is shown.
    const Outcome authenticationUnreadable = Meets(
        {Error(unreadableCertificate)}, reading + Lines{pin1Label, lookingPin1} + parsingPin1 +
                                            found("Ciphering") + Lines{"Parsing OK"} + pin2);
    const Outcome cipheringUnreadable = Meets(
        {Error(unreadableCertificate)}, reading + Lines{pin1Label, lookingPin1} + parsingPin1 +
                                            found("Authentication") + Lines{"Parsing OK"} + pin2);
    const Outcome signatureUnreadable = Meets(
        {Error(unreadableCertificate)},
        pin1 + Lines{lookingPin2, pin2Label, "Parsing 1 certificates found on signature slot.",
                     "Parsing Error : No user certificate found on this token"});
    // No certificate of the first application: the second one connects the card.
    const Outcome pin1Unreadable =
        Meets({Warning(noPin1Certificate)},
              reading + Lines{pin1Label, lookingPin1, noPin1Certificate} + pin2);
    // The first application's second certificate is not found: the search ended early.
    const Outcome cipheringNotFound =
        Meets({}, reading +
                      Lines{pin1Label, lookingPin1,
                            "Parsing 1 certificates found on authentication/ciphering slot."} +
                      found("Authentication") + Lines{"Parsing OK"} + pin2);

    return {
        success,
        {{"C_Initialize", 1, false, notConnected({Error(initialise)}, {initialise})},
         // The slot count after the initialisation, the slot list and the event poll that
         // look at the connection: none of their answers changes what follows.
         {"C_GetSlotList", 1, false, success},
         {"C_GetSlotList", 2, false, success},
         {"C_WaitForSlotEvent", 1, false, success},
         // The search for a card: its count, then its list.
         {"C_GetSlotList", 3, false,
          notConnected({Error(looking)}, {"Reading the content of a smart card", looking})},
         {"C_GetSlotList", 4, false,
          notConnected({Error(looking)}, {"Reading the content of a smart card", looking})},
         {"C_GetSlotInfo", 1, false,
          notConnected({Error(unreadable)},
                       {"Reading the content of a smart card",
                        "Error %s occured while reading slot " + slot + " information"})},
         {"C_GetTokenInfo", 1, false,
          notConnected(
              {Error(unreadable)},
              reading + Lines{"Error %s occured while reading token information on slot " + slot})},
         // Whether the next slot is on the same reader: when the module cannot tell, the
         // token is read alone.
         {"C_GetSlotInfo", 2, false,
          Meets({}, reading + Lines{pin1Label, alone, lookingPin1} + pin1Certificates)},
         {"C_OpenSession", 1, false,
          notConnected({Error(session)}, reading + Lines{pin1Label, lookingPin1})},
         {"C_FindObjectsInit", 1, false, pin1Unreadable},
         {"C_FindObjects", 1, false, pin1Unreadable},
         {"C_FindObjects", 2, false, cipheringNotFound},
         {"C_FindObjects", 3, false, success},
         {"C_FindObjectsFinal", 1, false, success},
         {"C_GetAttributeValue", 1, false, authenticationUnreadable},
         {"C_GetAttributeValue", 2, false, authenticationUnreadable},
         {"C_GetAttributeValue", 3, false, cipheringUnreadable},
         {"C_GetAttributeValue", 4, false, cipheringUnreadable},
         {"C_CloseSession", 1, false, success},
         {"C_GetTokenInfo", 2, false, Meets({}, pin1 + Lines{lookingPin2} + pin2Certificates)},
         {"C_OpenSession", 2, false,
          Meets({Error(signatureSession)},
                pin1 + Lines{lookingPin2, pin2Label,
                             "Error \"%s\" occured while opening a session on signature slot"})},
         {"C_FindObjectsInit", 2, false, pin2Unreadable},
         {"C_FindObjects", 4, false, pin2Unreadable},
         {"C_FindObjects", 5, false, success},
         {"C_FindObjectsFinal", 2, false, success},
         {"C_GetAttributeValue", 5, false, signatureUnreadable},
         {"C_GetAttributeValue", 6, false, signatureUnreadable},
         {"C_CloseSession", 2, false, success},
         // The reader's name for the status bar.
         {"C_GetSlotInfo", 3, false, success},
         // The look at the card as the page turns: the connection stands, unless its slot
         // cannot be described any more; then the card is read afresh.
         {"C_Initialize", 2, false, Meets({Error(initialise)}, connectLog + Lines{initialise})},
         {"C_GetSlotList", 5, false, success},
         {"C_GetSlotList", 6, false, success},
         {"C_WaitForSlotEvent", 2, false, success},
         {"C_GetSlotInfo", 4, false, Meets({}, connectLog + connectLog)}}};
}

} // namespace

std::string ReturnValueText(CK_RV rv)
{
    static const std::map<CK_RV, std::string> names = {
        {CKR_GENERAL_ERROR, "CKR_GENERAL_ERROR"},
        {CKR_DEVICE_REMOVED, "CKR_DEVICE_REMOVED"},
        {CKR_SESSION_HANDLE_INVALID, "CKR_SESSION_HANDLE_INVALID"},
        {CKR_TOKEN_NOT_PRESENT, "CKR_TOKEN_NOT_PRESENT"},
    };
    const auto name = names.find(rv);
    return name == names.end() ? "?" : name->second;
}

Outcome WithReturnValue(Outcome outcome, CK_RV rv)
{
    const std::string name = ReturnValueText(rv);
    auto fill = [&](std::string& text) {
        for (auto at = text.find("%s"); at != std::string::npos; at = text.find("%s", at))
            text.replace(at, 2, name);
    };
    for (Meeting& meeting : outcome.meetings)
        fill(meeting.text);
    for (std::string& line : outcome.log)
        fill(line);
    return outcome;
}

SweepTable TableOf(const FlowDescription& flow, const std::vector<SlotName>& slots)
{
    switch (flow.kind) {
    case FlowKind::ChangePin:
    case FlowKind::UnblockPin:
        return PinTable(flow);
    case FlowKind::ReaderSelection:
        return ReaderSelectionTable(slots);
    case FlowKind::Connect:
        return ConnectTable(slots);
    }
    return {};
}

} // namespace fault_sweep
