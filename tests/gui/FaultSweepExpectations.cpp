#include "FaultSweepExpectations.h"

#include <map>

#include "sim-middleware/personalisation/DemoHolder.h"

namespace fault_sweep {

namespace {

const char kNoReader[] = "{No Prefered Reader}";

std::string Format(std::string text, const std::vector<std::string>& values)
{
    for (const std::string& value : values)
        text.replace(text.find("%s"), 2, value);
    return text;
}

// ---- PIN change and unblock ---------------------------------------------------------------

// What a failure of each function does to a PIN flow.
enum class PinReaction
{
    // The check that the PIN's slot is on the card's reader: reported like a session that
    // cannot be opened, before any dialog.
    ReaderCheckFails,
    // The token's state is unknown: the keyboard dialog with 3 tries, whatever the reader.
    KeyboardWithThreeTries,
    SessionFails,
    LoginFails,
    OperationFails,
    // The logout and the close: their result is not the holder's business.
    NoEffect
};

PinReaction PinReactionTo(const FailingCall& call)
{
    if (call.function == "C_GetSlotInfo")
        return PinReaction::ReaderCheckFails;
    if (call.function == "C_GetTokenInfo")
        return PinReaction::KeyboardWithThreeTries;
    if (call.function == "C_OpenSession")
        return PinReaction::SessionFails;
    // The pinpad unblock logs in on the reader's keypad: its failure is the unblock's.
    if (call.function == "C_Login")
        return call.onWorker ? PinReaction::OperationFails : PinReaction::LoginFails;
    if (call.function == "C_SetPIN" || call.function == "C_InitPIN")
        return PinReaction::OperationFails;
    return PinReaction::NoEffect;
}

// The texts of one PIN operation; an empty log text is not logged.
struct PinTexts
{
    std::string requested;
    std::string sessionFailure;
    bool sessionFailureLoggedFromKeyboard;
    bool sessionFailureLoggedFromPinPad;
    std::string loginFailure;
    bool loginFailureLogged;
    std::string operationFailure;
    bool operationFailureLogged;
    std::string success;
    bool successShownOnPinPad;
    bool successLogged;
};

PinTexts TextsOf(FlowKind kind, const std::string& pin)
{
    const std::string session = "Error \"%s\" occured while opening a session on the smart card";
    if (kind == FlowKind::ChangePin)
        return {"Change of " + pin + " requested",
                session,
                true,
                true,
                "Error \"%s\" while authenticating to the card",
                true,
                "Error \"%s\" while changing " + pin + " of the card",
                true,
                pin + " has been changed successfully",
                false,
                true};
    return {"",
            session,
            false,
            true,
            "Error \"%s\" while verifying the PUK of the card",
            false,
            "Error \"%s\" while unblocking " + pin + " of the card",
            false,
            pin + " has been unblocked successfully",
            true,
            false};
}

Outcome PinOutcome(const FlowDescription& flow, const FailingCall& failing, CK_RV rv)
{
    const PinTexts texts = TextsOf(flow.kind, flow.isPin2 ? "PIN2" : "PIN1");
    const std::string name = ReturnValueText(rv);
    Outcome outcome;
    if (!texts.requested.empty())
        outcome.log.push_back(texts.requested);
    auto report = [&](const std::string& text, bool logged) {
        const std::string message = Format(text, {name});
        outcome.boxes.push_back({Box::Kind::Error, message});
        if (logged)
            outcome.log.push_back(message);
    };
    auto succeed = [&](bool onPinPad) {
        if (!onPinPad || texts.successShownOnPinPad)
            outcome.boxes.push_back({Box::Kind::Information, texts.success});
        if (texts.successLogged && !onPinPad)
            outcome.log.push_back(texts.success);
    };
    const PinDialog entry = flow.pinPad ? PinDialog::PinPad : PinDialog::Keyboard;

    switch (PinReactionTo(failing)) {
    case PinReaction::ReaderCheckFails:
        report(texts.sessionFailure, texts.sessionFailureLoggedFromKeyboard);
        break;
    case PinReaction::KeyboardWithThreeTries:
        outcome.dialog = PinDialog::Keyboard;
        succeed(false);
        break;
    case PinReaction::SessionFails:
        // From the keyboard the session is opened after the holder has typed; for the
        // keypad before the dialog.
        outcome.dialog = flow.pinPad ? PinDialog::None : PinDialog::Keyboard;
        report(texts.sessionFailure, flow.pinPad ? texts.sessionFailureLoggedFromPinPad
                                                 : texts.sessionFailureLoggedFromKeyboard);
        break;
    case PinReaction::LoginFails:
        outcome.dialog = PinDialog::Keyboard;
        report(texts.loginFailure, texts.loginFailureLogged);
        break;
    case PinReaction::OperationFails:
        outcome.dialog = entry;
        report(texts.operationFailure, texts.operationFailureLogged);
        break;
    case PinReaction::NoEffect:
        outcome.dialog = entry;
        succeed(flow.pinPad);
        break;
    }
    return outcome;
}

// ---- Reader selection ---------------------------------------------------------------------

// The dialog's entries when the slot information of skipped cannot be read (0: all can).
std::vector<std::string> ReaderEntries(const std::vector<SlotName>& slots, CK_SLOT_ID skipped)
{
    std::vector<std::string> entries{kNoReader};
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
// Calls in the order of the run: the initialisation and its slot count, the look at the
// connection (slot list, events, the connected slot), then the reader list (its count, the
// list, each slot).
Outcome ReaderSelectionOutcome(const FailingCall& failing, CK_RV rv,
                               const std::vector<SlotName>& slots)
{
    Outcome outcome;
    if (failing.function == "C_Initialize") {
        const std::string message =
            Format("Error %s occured while initilizing the PKCS#11 module.", {ReturnValueText(rv)});
        outcome.boxes.push_back({Box::Kind::Error, message});
        outcome.log.push_back(message);
        return outcome;
    }
    outcome.readerEntries = ReaderEntries(slots, 0);
    if (failing.function == "C_GetSlotList" && failing.occurrence >= 2)
        outcome.readerEntries = {kNoReader};
    if (failing.function == "C_GetSlotInfo") {
        if (failing.occurrence == 0)
            outcome.connected = false; // the connected card's slot cannot be vouched for
        else
            outcome.readerEntries = ReaderEntries(slots, failing.slot);
    }
    return outcome;
}

// ---- Connect ------------------------------------------------------------------------------

// Walks a connect as the flow is promised to go, from a window that is not connected, with
// the module in use and no preferred reader, over the holder's card in the first reader's two
// slots: each module call in turn, the one chosen failing.
class ConnectModel
{
public:
    ConnectModel(const FailingCall& failing, CK_RV rv, const std::vector<SlotName>& slots)
        : m_failing(failing), m_name(ReturnValueText(rv)), m_slots(slots)
    {
        m_outcome.connected = false;
    }

    Outcome Run()
    {
        Discover();
        // A successful connect turns to the card page, and leaving the Welcome page looks at
        // the card once more.
        if (m_outcome.connected)
            Discover();
        return m_outcome;
    }

private:
    // Counts one call of the function; true when it is the one that fails.
    bool Fails(const std::string& function)
    {
        return m_calls[function]++ == m_failing.occurrence && function == m_failing.function;
    }

    void Log(const std::string& line) { m_outcome.log.push_back(line); }
    void Show(Box::Kind kind, const std::string& text) { m_outcome.boxes.push_back({kind, text}); }
    void Report(Box::Kind kind, const std::string& text)
    {
        Show(kind, Format(text, {m_name}));
        Log(Format(text, {m_name}));
    }

    void Discover()
    {
        if (Fails("C_Initialize")) {
            Report(Box::Kind::Error, "Error %s occured while initilizing the PKCS#11 module.");
            return;
        }
        // The slot count after the initialisation, the slot list and the event poll that
        // look at the connection: none of their answers changes what follows here.
        Fails("C_GetSlotList");
        Fails("C_GetSlotList");
        Fails("C_WaitForSlotEvent");
        if (m_outcome.connected) {
            // With the card still present and no preferred reader, the connection stands;
            // a slot that cannot be read any more ends it, and the card is read afresh.
            if (!Fails("C_GetSlotInfo"))
                return;
            m_outcome.connected = false;
        }
        Log("Reading the content of a smart card");
        if (Fails("C_GetSlotList") || Fails("C_GetSlotList")) {
            Report(Box::Kind::Error,
                   "Error \"%s\" occured while looking for inserted smart cards.");
            return;
        }
        ReadCard(m_slots.at(0).slot);
        // The status bar names the reader when its slot can still be read.
        if (m_outcome.connected)
            Fails("C_GetSlotInfo");
    }

    void ReadCard(CK_SLOT_ID slot)
    {
        const std::string number = std::to_string(slot);
        const std::string unreadable =
            Format("Error %s occured while reading card information", {m_name});
        if (Fails("C_GetSlotInfo")) {
            Show(Box::Kind::Error, unreadable);
            Log(Format("Error %s occured while reading slot " + number + " information", {m_name}));
            return;
        }
        Log("Reading content of the card on reader \"" + m_slots.at(0).reader + "\"");
        if (Fails("C_GetTokenInfo")) {
            Show(Box::Kind::Error, unreadable);
            Log(Format("Error %s occured while reading token information on slot " + number,
                       {m_name}));
            return;
        }
        Log("Token Label = Smilškalne (Authentication PIN)");
        // The next slot is the card's signature application only when the module tells that
        // it is on the same reader; when it cannot tell, the token is read alone.
        const bool signatureBeside = !Fails("C_GetSlotInfo");
        if (!signatureBeside)
            Log("The token is alone on its reader: all of its certificates are read as the "
                "card's one application");
        Log("Looking for Authentication/Ciphering certificate(s)");
        if (Fails("C_OpenSession")) {
            Show(Box::Kind::Error,
                 Format("Error %s occured while opening a session on the smart card", {m_name}));
            return;
        }
        ReadApplication({"Authentication", "Ciphering"},
                        "No Authentication or Ciphering certificate found on the card",
                        "authentication/ciphering");
        Fails("C_CloseSession");
        if (!signatureBeside)
            return;

        Log("Looking for Signature certificate");
        if (!Fails("C_GetTokenInfo"))
            Log("Token Label = Smilškalne (Signature PIN)");
        if (Fails("C_OpenSession")) {
            Report(Box::Kind::Error,
                   "Error \"%s\" occured while opening a session on the smart card");
            m_outcome.log.back() =
                Format("Error \"%s\" occured while opening a session on signature slot", {m_name});
            return;
        }
        ReadApplication({"Signing"}, "No Signature certificate found on the card", "signature");
        Fails("C_CloseSession");
    }

    // The search of one application's certificates and their reading; kinds are the
    // certificates the application holds, in order.
    void ReadApplication(const std::vector<std::string>& kinds, const std::string& noneFound,
                         const std::string& slotName)
    {
        std::size_t found = 0;
        if (!Fails("C_FindObjectsInit")) {
            // One call per certificate, then the one that says there are no more.
            while (!Fails("C_FindObjects") && found < kinds.size())
                ++found;
            Fails("C_FindObjectsFinal");
        }
        if (found == 0) {
            Show(Box::Kind::Warning, noneFound);
            Log(noneFound);
            return;
        }
        Log("Parsing " + std::to_string(found) + " certificates found on " + slotName + " slot.");
        bool shown = false;
        for (std::size_t index = 0; index < found; ++index) {
            // The length, then the value.
            if (Fails("C_GetAttributeValue") || Fails("C_GetAttributeValue")) {
                Show(Box::Kind::Error, "Failed to read certificate from the card");
                continue;
            }
            Log("\t" + kinds[index] + " certificate found");
            Log("\t\tSubject = Dārta Smilškalne");
            Log("\t\tPersonal Number = PNOLV-120389-10111");
            Log(std::string("\t\tAuthority Name = ") + personalisation::kDemoIssuer);
            shown = true;
        }
        if (!shown) {
            Log("Parsing Error : No user certificate found on this token");
            return;
        }
        Log("Parsing OK");
        m_outcome.connected = true;
    }

    const FailingCall& m_failing;
    const std::string m_name;
    const std::vector<SlotName>& m_slots;
    std::map<std::string, int> m_calls;
    Outcome m_outcome;
};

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

Outcome ExpectedOutcome(const FlowDescription& flow, const FailingCall& failing, CK_RV rv,
                        const std::vector<SlotName>& slots)
{
    switch (flow.kind) {
    case FlowKind::ChangePin:
    case FlowKind::UnblockPin:
        return PinOutcome(flow, failing, rv);
    case FlowKind::ReaderSelection:
        return ReaderSelectionOutcome(failing, rv, slots);
    case FlowKind::Connect:
        return ConnectModel(failing, rv, slots).Run();
    }
    return {};
}

} // namespace fault_sweep
