#include "FaultSweepExpectations.h"

#include <map>

#include "card/CardGoneAnswers.h"
#include "sim-middleware/personalisation/DemoHolder.h"

namespace fault_sweep {

namespace {

using Lines = std::vector<std::string>;
using Meetings = std::vector<Meeting>;

Meeting Error(const std::string& text)
{
    return {Meeting::Kind::Error, text};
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
            {{"C_Initialize", 1, Meets({Error(initialise)}, {initialise})},
             // The slot count after the initialisation, then the look at the connection.
             {"C_GetSlotList", 1, success},
             {"C_GetSlotList", 2, success},
             {"C_WaitForSlotEvent", 1, success},
             // The connected card's slot cannot be vouched for.
             {"C_GetSlotInfo", 1, disconnected},
             // The reader list: its count, the list, each slot.
             {"C_GetSlotList", 3, noReaders},
             {"C_GetSlotList", 4, noReaders},
             {"C_GetSlotInfo", 2, without(0)},
             {"C_GetSlotInfo", 3, without(1)},
             {"C_GetSlotInfo", 4, without(2)}}};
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
    const std::string lookingBox = looking + "%w";
    const std::string unreadable = "Error %s occured while reading card information%w";
    // "%w": what to do, under the box, when the answer says the card went.
    const std::string session = "Error %s occured while opening a session on the smart card%w";
    const std::string signatureSession =
        "Error \"%s\" occured while opening a session on the smart card%w";
    const std::string unreadableCertificate = "Failed to read certificate from the card";
    const std::string alone = "The token is alone on its reader: all of its certificates are "
                              "read as the card's one application";

    // Each failure here says the card went. A search that failed before it found anything
    // is told as the failure it is: the card holds its certificates. The first application's
    // ends the reading; the second's leaves the card the first one connected.
    const std::string searchFailed =
        "Error %s occurred while looking for certificates on the card%w";
    const Outcome pin1SearchFailed =
        notConnected({Error(searchFailed)},
                     reading + Lines{pin1Label, lookingPin1,
                                     "Error %s occurred while looking for certificates on "
                                     "authentication/ciphering slot"});
    const Outcome pin2SearchFailed =
        Meets({Error(searchFailed)},
              pin1 + Lines{lookingPin2, pin2Label,
                           "Error %s occurred while looking for certificates on signature slot"});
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
    // The first application's second certificate is not found: the search ended early.
    const Outcome cipheringNotFound =
        Meets({}, reading +
                      Lines{pin1Label, lookingPin1,
                            "Parsing 1 certificates found on authentication/ciphering slot."} +
                      found("Authentication") + Lines{"Parsing OK"} + pin2);

    return {
        success,
        {{"C_Initialize", 1, notConnected({Error(initialise)}, {initialise})},
         // The slot count after the initialisation, the slot list and the event poll that
         // look at the connection: none of their answers changes what follows.
         {"C_GetSlotList", 1, success},
         {"C_GetSlotList", 2, success},
         {"C_WaitForSlotEvent", 1, success},
         // The search for a card: its count, then its list.
         {"C_GetSlotList", 3,
          notConnected({Error(lookingBox)}, {"Reading the content of a smart card", looking})},
         {"C_GetSlotList", 4,
          notConnected({Error(lookingBox)}, {"Reading the content of a smart card", looking})},
         {"C_GetSlotInfo", 1,
          notConnected({Error(unreadable)},
                       {"Reading the content of a smart card",
                        "Error %s occured while reading slot " + slot + " information"})},
         {"C_GetTokenInfo", 1,
          notConnected(
              {Error(unreadable)},
              reading + Lines{"Error %s occured while reading token information on slot " + slot})},
         // Whether the next slot is on the same reader: when the module cannot tell, the
         // token is read alone.
         {"C_GetSlotInfo", 2,
          Meets({}, reading + Lines{pin1Label, alone, lookingPin1} + pin1Certificates)},
         {"C_OpenSession", 1,
          notConnected({Error(session)}, reading + Lines{pin1Label, lookingPin1})},
         {"C_FindObjectsInit", 1, pin1SearchFailed},
         {"C_FindObjects", 1, pin1SearchFailed},
         {"C_FindObjects", 2, cipheringNotFound},
         {"C_FindObjects", 3, success},
         {"C_FindObjectsFinal", 1, success},
         {"C_GetAttributeValue", 1, authenticationUnreadable},
         {"C_GetAttributeValue", 2, authenticationUnreadable},
         {"C_GetAttributeValue", 3, cipheringUnreadable},
         {"C_GetAttributeValue", 4, cipheringUnreadable},
         {"C_CloseSession", 1, success},
         {"C_GetTokenInfo", 2, Meets({}, pin1 + Lines{lookingPin2} + pin2Certificates)},
         {"C_OpenSession", 2,
          Meets({Error(signatureSession)},
                pin1 + Lines{lookingPin2, pin2Label,
                             "Error \"%s\" occured while opening a session on signature slot"})},
         {"C_FindObjectsInit", 2, pin2SearchFailed},
         {"C_FindObjects", 4, pin2SearchFailed},
         {"C_FindObjects", 5, success},
         {"C_FindObjectsFinal", 2, success},
         {"C_GetAttributeValue", 5, signatureUnreadable},
         {"C_GetAttributeValue", 6, signatureUnreadable},
         {"C_CloseSession", 2, success},
         // The reader's name for the status bar.
         {"C_GetSlotInfo", 3, success},
         // The look at the card as the page turns: the connection stands, unless its slot
         // cannot be described any more; then the card is read afresh.
         {"C_Initialize", 2, Meets({Error(initialise)}, connectLog + Lines{initialise})},
         {"C_GetSlotList", 5, success},
         {"C_GetSlotList", 6, success},
         {"C_WaitForSlotEvent", 2, success},
         {"C_GetSlotInfo", 4, Meets({}, connectLog + connectLog)}}};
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
    const std::string whatToDo =
        CardMayHaveGone(rv) ? "\nThe card could not be read; it may have been taken out. Put the "
                              "card in the reader and press \"Connect to a card reader\" again."
                            : "";
    // The sentence is the box's alone: a log line that shares the box's text has none.
    auto place = [](std::string& text, const std::string& sentence) {
        for (auto at = text.find("%w"); at != std::string::npos; at = text.find("%w", at))
            text.replace(at, 2, sentence);
    };
    for (Meeting& meeting : outcome.meetings) {
        fill(meeting.text);
        place(meeting.text, whatToDo);
    }
    for (std::string& line : outcome.log) {
        fill(line);
        place(line, "");
    }
    return outcome;
}

SweepTable TableOf(const FlowDescription& flow, const std::vector<SlotName>& slots)
{
    switch (flow.kind) {
    case FlowKind::ReaderSelection:
        return ReaderSelectionTable(slots);
    case FlowKind::Connect:
        return ConnectTable(slots);
    }
    return {};
}

} // namespace fault_sweep
