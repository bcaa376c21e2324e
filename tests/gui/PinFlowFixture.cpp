/*
 * Drives PIN operations through the program's main window against a simulated reader and card, and
 * answers the dialogs they open. A test first connects, which loads the simulator's state, starts
 * the program, clicks Connect and clears the call journal, so that later readings cover the
 * operation alone. It then builds expectations for the dialogs and runs the click on the page's
 * button inside WithDialogs, which plays them. Afterwards the journal, the card's answer to a
 * login and the recorded wipes tell what happened. The wipe records are one list for the whole
 * process, so SecretWipes objects must not overlap.
 */
#include "PinFlowFixture.h"

#include <algorithm>

#include <wx/stattext.h>

#include "DialogInput.h"
#include "HolderCertificates.h"
#include "MainWindowAccess.h"
#include "ModuleCallRules.h"
#include "card/Pkcs11Session.h"
#include "gui/MyChangePinDlg.h"
#include "gui/MyChangePinPadDlg.h"
#include "gui/MyCheckPinDlg.h"
#include "gui/MyCheckPinPadDlg.h"
#include "gui/MyKelvaneFrame.h"
#include "gui/MyUnblockPinDlg.h"
#include "gui/MyUnblockPinPadDlg.h"
#include "pin/PinBytes.h"

namespace pin_flow {

namespace {

// The holder card's text with extra lines at the top of its [card] section and of its first
// [token] section.
std::string CardWithOptions(const std::string& cardOptions, const std::string& pin1TokenOptions)
{
    std::string card = HolderCardText();
    const std::string token = "[token]\n";
    // The text goes in directly after the header line, so it needs a closing newline of its own,
    // or its last line would run into the next one. An empty string changes nothing. Both headers
    // must exist in the holder's card text.
    card.insert(card.find(token) + token.size(), pin1TokenOptions);
    const std::string section = "[card]\n";
    card.insert(card.find(section) + section.size(), cardOptions);
    return card;
}

template <class Dialog>
RunModal<Dialog> KeyboardEntry(const std::string& first, const std::string& newPin,
                               std::string* tries, const std::function<void()>& whileShown)
{
    // Captures by value, because the steps run later, when the arguments may be gone. The tries
    // pointer still refers to the caller's string, which must outlive the dialog.
    return RunModal<Dialog>().Then([=](Dialog& dialog) {
        if (tries)
            *tries = TriesLabel(dialog);
        if (whileShown)
            whileShown();
        const auto fields = TextFields(dialog);
        TypeKeys(*fields.at(0), first);
        TypeKeys(*fields.at(1), newPin);
        // The new PIN is typed a second time as its confirmation, so this helper produces matching
        // entries.
        TypeKeys(*fields.at(2), newPin);
        PressButton(*StandardButton(dialog, wxID_OK));
    });
}

RunModal<MyCheckPinDlg> KeyboardCheck(const std::string& pin, std::string* tries,
                                      const std::function<void()>& whileShown)
{
    // The check dialog takes a single PIN, so one field is filled before OK.
    return RunModal<MyCheckPinDlg>().Then([=](MyCheckPinDlg& dialog) {
        if (tries)
            *tries = TriesLabel(dialog);
        if (whileShown)
            whileShown();
        TypeKeys(*TextFields(dialog).at(0), pin);
        PressButton(*StandardButton(dialog, wxID_OK));
    });
}

template <class Dialog>
RunModal<Dialog> KeyboardCancel(std::string* tries, const std::function<void()>& whileShown)
{
    return RunModal<Dialog>().Then([=](Dialog& dialog) {
        if (tries)
            *tries = TriesLabel(dialog);
        if (whileShown)
            whileShown();
        PressButton(*StandardButton(dialog, wxID_CANCEL));
    });
}

template <class Dialog>
RunModal<Dialog> KeypadEntry(std::string* tries, const std::function<void()>& whileShown)
{
    // No button is pressed here. The steps wait for the reader's prompt, so that the tries label
    // and whileShown are dealt with while the entry is pending, and then release the held keypad.
    // The watchdog releases it too, so an entry does not stay held when the steps were not
    // reached.
    return RunModal<Dialog>()
        .WaitUntil("the reader prompts", [] { return ReaderPrompts(kReader); })
        .Then([=](Dialog& dialog) {
            if (tries)
                *tries = TriesLabel(dialog);
            if (whileShown)
                whileShown();
            sim_release_keypad(kReader);
        })
        .OnWatchdog([] { sim_release_keypad(kReader); });
}

std::vector<SecretWipes::Wipe>& RecordedWipes()
{
    // One list shared by the recording function and every SecretWipes object.
    static std::vector<SecretWipes::Wipe> wipes;
    return wipes;
}

void RecordWipe(const CK_UTF8CHAR* bytes, std::size_t length)
{
    // Whether the bytes are zero is worked out at once, since their memory may be reused later;
    // the address is kept for comparison. The journal's size places the wipe among the module
    // calls: a size of 5 means that five calls had been recorded by then.
    RecordedWipes().push_back(
        {bytes, length, std::all_of(bytes, bytes + length, [](CK_UTF8CHAR b) { return b == 0; }),
         sim_journal_size()});
}

} // namespace

SecretWipes::SecretWipes()
{
    // Cleared before the observer is set, so records from an earlier test do not count here.
    RecordedWipes().clear();
    PinBytes::ObserveWipesForTesting(RecordWipe);
}

SecretWipes::~SecretWipes()
{
    // Detaches the recorder, so wipes after this object's life are not recorded.
    PinBytes::ObserveWipesForTesting(nullptr);
}

const std::vector<SecretWipes::Wipe>& SecretWipes::All() const
{
    return RecordedWipes();
}

SecretWipes::Wipe SecretWipes::Of(const void* address) const
{
    std::vector<Wipe> found;
    std::copy_if(RecordedWipes().begin(), RecordedWipes().end(), std::back_inserter(found),
                 [&](const Wipe& wipe) { return wipe.address == address; });
    // Exactly one wipe is expected for an address. With none the test fails but goes on with an
    // empty record; with several it fails and the first one is returned.
    EXPECT_EQ(found.size(), 1u) << "wipes of the bytes given to the module";
    return found.empty() ? Wipe{} : found.front();
}

void WithDialogs(const std::function<void()>& action, const std::vector<Expectation>& dialogs)
{
    // Does what wxTEST_DIALOG does, but for a list put together at run time. The hook is in force
    // while it exists, so the action has to run between adding the expectations and checking for
    // those left unmet.
    GoogleTestModalHook hook(__FILE__, __LINE__, "WithDialogs");
    for (const Expectation& dialog : dialogs)
        hook.AddExpectation(*dialog);
    action();
    hook.CheckUnmetExpectations();
}

std::string TriesLabel(wxDialog& dialog)
{
    for (wxWindow* child : dialog.GetChildren()) {
        const auto* label = dynamic_cast<wxStaticText*>(child);
        if (label && label->GetLabel().Contains("Tries Left"))
            return label->GetLabel().utf8_string();
    }
    // An empty string means that no direct child label mentions the tries.
    return {};
}

Expectation TypeAndConfirm(Operation operation, const std::string& first, const std::string& newPin,
                           std::string* tries, std::function<void()> whileShown)
{
    switch (operation) {
    case Operation::Change:
        return Expect(KeyboardEntry<MyChangePinDlg>(first, newPin, tries, whileShown));
    case Operation::Unblock:
        return Expect(KeyboardEntry<MyUnblockPinDlg>(first, newPin, tries, whileShown));
    // Check leaves the switch for the return at the end, which also gives the function a value on
    // every path. It has no use for newPin.
    case Operation::Check:
        break;
    }
    return Expect(KeyboardCheck(first, tries, whileShown));
}

Expectation CancelKeyboardDialog(Operation operation, std::string* tries,
                                 std::function<void()> whileShown)
{
    switch (operation) {
    case Operation::Change:
        return Expect(KeyboardCancel<MyChangePinDlg>(tries, whileShown));
    case Operation::Unblock:
        return Expect(KeyboardCancel<MyUnblockPinDlg>(tries, whileShown));
    case Operation::Check:
        break;
    }
    return Expect(KeyboardCancel<MyCheckPinDlg>(tries, whileShown));
}

Expectation OnReaderKeypad(Operation operation, std::string* tries,
                           std::function<void()> whileShown)
{
    switch (operation) {
    case Operation::Change:
        return Expect(KeypadEntry<MyChangePinPadDlg>(tries, whileShown));
    case Operation::Unblock:
        return Expect(KeypadEntry<MyUnblockPinPadDlg>(tries, whileShown));
    case Operation::Check:
        break;
    }
    return Expect(KeypadEntry<MyCheckPinPadDlg>(tries, whileShown));
}

Expectation PinPadEndingAtOnce(Operation operation)
{
    switch (operation) {
    case Operation::Change:
        // No steps and no waiting for a prompt: this suits a keypad dialog that ends without any
        // help from the test.
        return Expect(RunModal<MyChangePinPadDlg>());
    case Operation::Unblock:
        return Expect(RunModal<MyUnblockPinPadDlg>());
    case Operation::Check:
        break;
    }
    return Expect(RunModal<MyCheckPinPadDlg>());
}

Expectation ExpectRetryQuestion(const std::string& message, int answer,
                                std::function<void()> whileShown)
{
    return Expect(ExpectMessageBox(wxString::FromUTF8(message), "Error", wxICON_ERROR, wxID_OK,
                                   std::move(whileShown))
                      .AnsweringYesNo(answer));
}

void PinFlowTest::Connect(bool pinpad, const std::string& cardOptions,
                          const std::string& pin1TokenOptions)
{
    ConnectTo(ReaderStateText(kReaderName, CardWithOptions(cardOptions, pin1TokenOptions), pinpad));
}

std::vector<std::string> PinFlowTest::AfterReaderCheck(std::vector<std::string> calls)
{
    // Two slot queries go in front of the expected calls: a list holding just C_OpenSession
    // becomes C_GetSlotInfo, C_GetSlotInfo, C_OpenSession.
    calls.insert(calls.begin(), {"C_GetSlotInfo", "C_GetSlotInfo"});
    return calls;
}

void PinFlowTest::ConnectTo(const std::string& state,
                            const std::vector<Expectation>& connectDialogs)
{
    // The simulator's state has to be loaded before the program starts and connects to it.
    LoadSimState(state);
    ASSERT_TRUE(StartKelvane());
    WithDialogs([] { MainWindowTestAccess().ClickConnect(); }, connectDialogs);
    ASSERT_NE(MainWindowTestAccess().ConnectedSlot(), std::nullopt)
        << "the holder's card is not connected";
    // Comes last, so the calls and log lines made by connecting do not show up in what a test
    // reads later. A failed ASSERT above returns before this point.
    sim_journal_clear();
    MarkLog();
}

CK_SLOT_ID PinFlowTest::Pin1Slot() const
{
    return sim_reader_first_slot(kReader);
}

CK_SLOT_ID PinFlowTest::Pin2Slot() const
{
    // The slot for PIN2 directly follows the one for PIN1.
    return sim_reader_first_slot(kReader) + 1;
}

void PinFlowTest::Start(Operation operation, bool isPin2)
{
    // PIN1 operations start from the authentication page, those of PIN2 from the signature page.
    const CertificatePageView page = MainWindowTestAccess().Page(
        isPin2 ? CertificatePage::Signature : CertificatePage::Authentication);
    MainWindowTestAccess().Click(page.buttons[PageButtonOf(operation)]);
}

std::size_t PageButtonOf(Operation operation)
{
    // Positions in the page's list of buttons, counted from zero. They must change together with
    // the order of the buttons there.
    switch (operation) {
    case Operation::Change:
        return 1;
    case Operation::Unblock:
        return 2;
    case Operation::Check:
        break;
    }
    return 4;
}

CK_RV TokenAnswerToLogin(CK_FUNCTION_LIST_PTR module, CK_SLOT_ID slot, CK_USER_TYPE user,
                         const std::string& secret)
{
    Pkcs11Session session(module);
    CK_RV rv = session.Open(slot);
    if (rv != CKR_OK)
        return rv;
    // C_Login takes a pointer to non-const bytes, so it gets a copy of the secret.
    std::string bytes = secret;
    rv = module->C_Login(session.Handle(), user, reinterpret_cast<CK_UTF8CHAR_PTR>(bytes.data()),
                         bytes.size());
    // In PKCS#11 a login holds for all of the application's sessions with the token, so it is
    // undone here. The caller still gets the answer to the login, not to the logout.
    if (rv == CKR_OK)
        module->C_Logout(session.Handle());
    return rv;
}

CK_RV PinFlowTest::CardAnswerToLogin(CK_SLOT_ID slot, CK_USER_TYPE user, const std::string& secret)
{
    return TokenAnswerToLogin(MainWindowTestAccess().Module(), slot, user, secret);
}

void PinFlowTest::HoldKeypad()
{
    ASSERT_EQ(sim_hold_keypad(kReader), 0) << sim_last_error();
}

void PinFlowTest::QueueKeypad(Operation operation, const char* first, const char* second)
{
    // A change or check queues both values as one keypad entry. An unblock queues two entries, the
    // PUK first and then the new PIN, and their order must match that of the prompts.
    if (operation != Operation::Unblock) {
        ASSERT_EQ(sim_queue_keypad(kReader, SIM_KEYPAD_DIGITS, first, second), 0)
            << sim_last_error();
        return;
    }
    ASSERT_EQ(sim_queue_keypad(kReader, SIM_KEYPAD_DIGITS, first, nullptr), 0) << sim_last_error();
    ASSERT_EQ(sim_queue_keypad(kReader, SIM_KEYPAD_DIGITS, second, nullptr), 0) << sim_last_error();
}

std::vector<CK_SLOT_ID> PinFlowTest::SessionSlots()
{
    std::vector<CK_SLOT_ID> slots;
    // Slots come in the order of the calls and repeat when a slot was opened more than once. The
    // result of the call is not looked at.
    for (const SimCallRecord& call : Journal())
        if (std::string(call.function) == "C_OpenSession")
            slots.push_back(call.slot);
    return slots;
}

std::vector<std::string> PinFlowTest::SessionsOpen()
{
    return SessionsLeftOpen(Journal());
}

} // namespace pin_flow
