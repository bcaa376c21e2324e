// The pinpad dialogs with their worker, against the simulated pinpad reader: what the holder
// sees while the reader prompts, the keypad calls the module receives and on which thread,
// and the module's value coming back unchanged from the dialog. The sessions are opened
// and closed around the dialogs as the PIN flows do; the fixture's tear-down then checks
// that no two module calls overlapped and that every session was closed.

#include <chrono>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "CaseName.h"
#include "DesignedSize.h"
#include "DialogInput.h"
#include "DialogTesting.h"
#include "HolderCertificates.h"
#include "KelvaneAppTest.h"
#include "MainWindowAccess.h"
#include "RealModalLoop.h"
#include "SimulatedCard.h"
#include "TimeLimits.h"
#include "card/Pkcs11Session.h"
#include "gui/MyChangePinPadDlg.h"
#include "gui/MyKelvaneFrame.h"
#include "gui/MyUnblockPinPadDlg.h"

namespace {

using namespace std::chrono_literals;

constexpr int kReader = 0;
const char kReaderName[] = "Kestrava Keypad Reader 00 00";

// The holder card's secrets.
const char kPin1[] = "1234";
const char kPin2[] = "123456";
const char kPuk[] = "12345678";

enum class Operation
{
    Change,
    Unblock
};

// What the holder does on the reader's keypad during one operation.
struct KeypadEntry
{
    SimKeypadAction action;
    const char* first;  // the current PIN (change) or the PUK (unblock)
    const char* second; // the new PIN
};

KeypadEntry Typed(const char* first, const char* second)
{
    return {SIM_KEYPAD_DIGITS, first, second};
}

// Scripts the keypad for the operation: a change takes both PINs in its one call; an unblock
// takes the PUK at its login, then the new PIN at C_InitPIN.
void QueueKeypad(Operation operation, const KeypadEntry& entry)
{
    if (operation == Operation::Change || entry.action != SIM_KEYPAD_DIGITS) {
        ASSERT_EQ(sim_queue_keypad(kReader, entry.action, entry.first, entry.second), 0)
            << sim_last_error();
        return;
    }
    ASSERT_EQ(sim_queue_keypad(kReader, SIM_KEYPAD_DIGITS, entry.first, nullptr), 0)
        << sim_last_error();
    ASSERT_EQ(sim_queue_keypad(kReader, SIM_KEYPAD_DIGITS, entry.second, nullptr), 0)
        << sim_last_error();
}

template <class Control> std::vector<Control*> ChildrenOfType(wxWindow& window)
{
    std::vector<Control*> found;
    for (wxWindow* child : window.GetChildren())
        if (auto* control = dynamic_cast<Control*>(child))
            found.push_back(control);
    return found;
}

// What the holder sees of a pinpad dialog.
struct PinPadView
{
    std::string title;
    std::vector<std::string> labels; // top to bottom: the prompt, the tries
    bool labelsOnOneLine = false;    // each label as wide and high as its text on one line
    bool pictureShown = false;
    wxSize pictureSize;
    bool open = false; // shown and running its modal loop
    bool ownedByMainWindow = false;
    bool closeBox = true;
    bool systemMenu = true;
    std::string announced;   // what a screen reader says as the dialog opens
    std::string pictureName; // what a screen reader says for the picture
};

PinPadView Look(wxDialog& dialog)
{
    PinPadView view;
    view.title = dialog.GetTitle().utf8_string();
    view.labelsOnOneLine = true;
    for (wxStaticText* label : ChildrenOfType<wxStaticText>(dialog)) {
        view.labels.push_back(label->GetLabel().utf8_string());
        const wxSize size = label->GetSize();
        const wxSize oneLine = label->GetBestSize();
        view.labelsOnOneLine &= size.x >= oneLine.x && size.y >= oneLine.y;
    }
    const auto pictures = ChildrenOfType<wxStaticBitmap>(dialog);
    if (pictures.size() == 1) {
        view.pictureShown = pictures[0]->IsShown() && pictures[0]->GetBitmap().IsOk();
        view.pictureSize = pictures[0]->GetBitmap().GetSize();
        const char* name = atk_object_get_name(gtk_widget_get_accessible(pictures[0]->GetHandle()));
        view.pictureName = name ? name : "";
    }
    view.open = dialog.IsShown() && dialog.IsModal();
    view.ownedByMainWindow = dialog.GetParent() == CurrentMainWindow();
    view.closeBox = dialog.HasFlag(wxCLOSE_BOX);
    view.systemMenu = dialog.HasFlag(wxSYSTEM_MENU);
    const char* description =
        atk_object_get_description(gtk_widget_get_accessible(dialog.GetHandle()));
    view.announced = description ? description : "";
    return view;
}

// True once the kernel no longer runs the thread: it is gone, or it only waits to be joined.
bool ThreadEnded(unsigned long threadId)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(threadId) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return true;
    const auto state = text.find(") ");
    return state != std::string::npos && (text[state + 2] == 'Z' || text[state + 2] == 'X');
}

// Waits, without letting the toolkit handle any event, until the condition holds.
bool WaitWithoutEvents(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + TimeLimit(10s);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// One step of a test inside a pinpad dialog's modal loop: a wait for the condition, or the
// action.
struct Step
{
    std::string waitingFor;
    std::function<bool()> condition;
    std::function<void(wxDialog&)> action;
};

Step WaitUntil(std::string what, std::function<bool()> condition)
{
    return {std::move(what), std::move(condition), {}};
}

Step Then(std::function<void(wxDialog&)> action)
{
    return {"", {}, std::move(action)};
}

// Once the reader prompts: the action, then the holder finishes on the keypad.
std::vector<Step> WhenTheReaderPrompts(const std::function<void(wxDialog&)>& action)
{
    return {WaitUntil("the reader prompts", [] { return ReaderPrompts(kReader); }),
            Then([action](wxDialog& dialog) {
                action(dialog);
                sim_release_keypad(kReader);
            })};
}

class PinPadTest : public KelvaneAppTest
{
protected:
    void SetUp() override
    {
        KelvaneAppTest::SetUp();
        const std::string settings = StartSettings();
        if (!settings.empty())
            WriteSettingsFile(settings);
        LoadSimState(ReaderStateText(kReaderName, HolderCardText(), true));
        ASSERT_TRUE(StartKelvane());
        ASSERT_TRUE(Window().InitializePkcs11Module());
        m_module = MainWindowTestAccess(Window()).Module();
        ASSERT_NE(m_module, nullptr);
    }

    // What the settings file holds when Kelvane starts; nothing by default.
    virtual std::string StartSettings() const { return {}; }

    CK_SLOT_ID PinSlot(bool isPin2) const
    {
        return sim_reader_first_slot(kReader) + (isPin2 ? 1 : 0);
    }

    // The read-write session that the PIN flows open on the PIN's slot before the dialog.
    // The journal is emptied after it, so that it shows the dialog's calls only.
    void OpenSession(Pkcs11Session& session, bool isPin2) const
    {
        ASSERT_EQ(session.Open(PinSlot(isPin2), CKF_RW_SESSION), static_cast<CK_RV>(CKR_OK));
        sim_journal_clear();
    }

    // Builds the operation's dialog and lets it run its modal loop to its end; returns the
    // module's value the dialog kept. With steps, the reader's keypad is held from before the
    // dialog exists, so that the worker's call waits on the reader until a step releases it.
    CK_RV Run(Operation operation, CK_SESSION_HANDLE session, const std::vector<Step>& steps = {},
              bool isPin2 = false, int triesLeft = 3)
    {
        if (!steps.empty()) {
            EXPECT_EQ(sim_hold_keypad(kReader), 0) << sim_last_error();
        }
        if (operation == Operation::Change)
            return ShowForReal<MyChangePinPadDlg>(session, steps, isPin2, triesLeft);
        return ShowForReal<MyUnblockPinPadDlg>(session, steps, isPin2, triesLeft);
    }

private:
    template <class Dialog>
    CK_RV ShowForReal(CK_SESSION_HANDLE session, const std::vector<Step>& steps, bool isPin2,
                      int triesLeft)
    {
        Dialog dialog(&Window(), triesLeft, m_module, session, isPin2);
        RunModal<Dialog> run = RunModal<Dialog>().OnWatchdog([] { sim_release_keypad(kReader); });
        for (const Step& step : steps)
            run = step.condition ? run.WaitUntil(step.waitingFor, step.condition)
                                 : run.Then(step.action);
        wxTEST_DIALOG(dialog.ShowModal(), run);
        // A dialog that ended before the test's steps leaves its worker at the held keypad,
        // and the dialog's destruction waits for the worker.
        sim_release_keypad(kReader);
        return dialog.GetResult();
    }

protected:
    CK_FUNCTION_LIST_PTR m_module = nullptr;
};

// ---- What the holder sees ------------------------------------------------------------

struct WordingCase
{
    const char* name;
    const char* settings;
    Operation operation;
    bool isPin2;
    int triesLeft;
    KeypadEntry entry;
    const char* title;
    const char* prompt;
    const char* tries;
    const char* pictureName;
};

void PrintTo(const WordingCase& c, std::ostream* out)
{
    *out << c.name;
}

class PinPadWordingTest : public PinPadTest, public ::testing::WithParamInterface<WordingCase>
{
protected:
    std::string StartSettings() const override { return GetParam().settings; }
};

TEST_P(PinPadWordingTest, ShowsItsTitlePromptPictureAndTriesWhileTheReaderPrompts)
{
    const WordingCase& c = GetParam();
    QueueKeypad(c.operation, c.entry);
    Pkcs11Session session(m_module);
    OpenSession(session, c.isPin2);
    PinPadView view;

    const wxSize designed(455, 132);
    const CK_RV result = Run(
        c.operation, session.Handle(), WhenTheReaderPrompts([&](wxDialog& dialog) {
            view = Look(dialog);
            EXPECT_TRUE(HasItsDesignedSizeUnlessTheContentNeedsMore(dialog, {designed, designed}));
        }),
        c.isPin2, c.triesLeft);

    EXPECT_TRUE(view.open);
    EXPECT_TRUE(view.ownedByMainWindow);
    EXPECT_EQ(view.title, c.title);
    EXPECT_EQ(view.labels, (std::vector<std::string>{c.prompt, c.tries}));
    EXPECT_EQ(view.announced, std::string(c.prompt) + "\n" + c.tries);
    EXPECT_TRUE(view.labelsOnOneLine) << "a label is wrapped or clipped";
    EXPECT_TRUE(view.pictureShown);
    EXPECT_EQ(view.pictureSize, wxSize(32, 32));
    EXPECT_EQ(view.pictureName, c.pictureName);
    EXPECT_FALSE(view.closeBox);
    EXPECT_FALSE(view.systemMenu);
    EXPECT_EQ(result, static_cast<CK_RV>(CKR_OK));
}

const char kEnglish[] = "[Languages]\nSelected=60\n";
const char kLatvian[] = "[Languages]\nSelected=127\n";
const char kPicture[] = "A card reader with its own keypad";
const char kPictureLv[] = "Karšu lasītājs ar savu tastatūru";

// The order of each list is the reader's: a change asks for the current PIN, then the new one
// twice; an unblock for the PUK, then the new PIN twice.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, PinPadWordingTest,
    ::testing::Values(
        WordingCase{"ChangePin1", kEnglish, Operation::Change, false, 3, Typed(kPin1, "4321"),
                    "Change PIN1",
                    "On the card reader's keypad, type:\n1. your current PIN1\n2. the new "
                    "PIN1\n3. the new PIN1 once more\nPress the reader's OK key after each.",
                    "PIN1 Tries Left = 3", kPicture},
        WordingCase{"ChangePin2", kEnglish, Operation::Change, true, 1, Typed(kPin2, "654321"),
                    "Change PIN2",
                    "On the card reader's keypad, type:\n1. your current PIN2\n2. the new "
                    "PIN2\n3. the new PIN2 once more\nPress the reader's OK key after each.",
                    "PIN2 Tries Left = 1", kPicture},
        WordingCase{"UnblockPin1", kEnglish, Operation::Unblock, false, 3, Typed(kPuk, "4321"),
                    "Unblock PIN1",
                    "On the card reader's keypad, type:\n1. the PUK\n2. the new PIN1\n3. the "
                    "new PIN1 once more\nPress the reader's OK key after each.",
                    "PUK Tries Left = 3", kPicture},
        WordingCase{"UnblockPin2", kEnglish, Operation::Unblock, true, 2, Typed(kPuk, "654321"),
                    "Unblock PIN2",
                    "On the card reader's keypad, type:\n1. the PUK\n2. the new PIN2\n3. the "
                    "new PIN2 once more\nPress the reader's OK key after each.",
                    "PUK Tries Left = 2", kPicture},
        WordingCase{"ChangePin1InLatvian", kLatvian, Operation::Change, false, 3,
                    Typed(kPin1, "4321"), "Mainīt PIN1",
                    "Karšu lasītāja tastatūrā ievadiet:\n1. savu pašreizējo PIN1\n2. jauno "
                    "PIN1\n3. jauno PIN1 vēlreiz\nPēc katra koda nospiediet lasītāja taustiņu OK.",
                    "Atlikušie PIN1 mēģinājumi: 3", kPictureLv},
        WordingCase{"ChangePin2InLatvian", kLatvian, Operation::Change, true, 1,
                    Typed(kPin2, "654321"), "Mainīt PIN2",
                    "Karšu lasītāja tastatūrā ievadiet:\n1. savu pašreizējo PIN2\n2. jauno "
                    "PIN2\n3. jauno PIN2 vēlreiz\nPēc katra koda nospiediet lasītāja taustiņu OK.",
                    "Atlikušie PIN2 mēģinājumi: 1", kPictureLv},
        WordingCase{"UnblockPin1InLatvian", kLatvian, Operation::Unblock, false, 3,
                    Typed(kPuk, "4321"), "Atbloķēt PIN1",
                    "Karšu lasītāja tastatūrā ievadiet:\n1. PUK\n2. jauno PIN1\n3. jauno PIN1 "
                    "vēlreiz\nPēc katra koda nospiediet lasītāja taustiņu OK.",
                    "Atlikušie PUK mēģinājumi: 3", kPictureLv},
        WordingCase{"UnblockPin2InLatvian", kLatvian, Operation::Unblock, true, 2,
                    Typed(kPuk, "654321"), "Atbloķēt PIN2",
                    "Karšu lasītāja tastatūrā ievadiet:\n1. PUK\n2. jauno PIN2\n3. jauno PIN2 "
                    "vēlreiz\nPēc katra koda nospiediet lasītāja taustiņu OK.",
                    "Atlikušie PUK mēģinājumi: 2", kPictureLv}),
    NameOfCase());

struct CloseCase
{
    const char* name;
    Operation operation;
    KeypadEntry entry;
};

void PrintTo(const CloseCase& c, std::ostream* out)
{
    *out << c.name;
}

class PinPadCloseTest : public PinPadTest, public ::testing::WithParamInterface<CloseCase>
{
};

// The window manager's close request (what a close box would send), the toolkit's own close
// request and Escape: the dialog stays open, and only the worker's result ends it.
TEST_P(PinPadCloseTest, ACloseRequestDoesNotEndTheDialog)
{
    const CloseCase& c = GetParam();
    QueueKeypad(c.operation, c.entry);
    Pkcs11Session session(m_module);
    OpenSession(session, false);
    int closeRequests = 0;
    bool openAfterRequests = false;

    const CK_RV result =
        Run(c.operation, session.Handle(),
            {WaitUntil("the reader prompts", [] { return ReaderPrompts(kReader); }),
             Then([&](wxDialog& dialog) {
                 // Bound after the dialog's own handler, so it sees each request first.
                 dialog.Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent& event) {
                     ++closeRequests;
                     event.Skip();
                 });
                 dialog.Close();
                 PressEscape(dialog);
                 gtk_window_close(GTK_WINDOW(dialog.GetHandle()));
             }),
             WaitUntil("the window manager's close request", [&] { return closeRequests == 2; }),
             Then([&](wxDialog& dialog) {
                 openAfterRequests = dialog.IsShown() && dialog.IsModal();
                 sim_release_keypad(kReader);
             })});

    EXPECT_EQ(closeRequests, 2);
    EXPECT_TRUE(openAfterRequests);
    EXPECT_EQ(result, static_cast<CK_RV>(CKR_OK));
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, PinPadCloseTest,
    ::testing::Values(CloseCase{"Change", Operation::Change, Typed(kPin1, "4321")},
                      CloseCase{"Unblock", Operation::Unblock, Typed(kPuk, "4321")}),
    NameOfCase());

// ---- The module's value, unchanged ---------------------------------------------------

struct ResultCase
{
    const char* name;
    Operation operation;
    KeypadEntry entry;
    CK_RV expected;
};

void PrintTo(const ResultCase& c, std::ostream* out)
{
    *out << c.name;
}

class PinPadResultTest : public PinPadTest, public ::testing::WithParamInterface<ResultCase>
{
};

TEST_P(PinPadResultTest, TheDialogKeepsTheModulesValueUnchanged)
{
    const ResultCase& c = GetParam();
    QueueKeypad(c.operation, c.entry);
    Pkcs11Session session(m_module);
    OpenSession(session, false);

    EXPECT_EQ(Run(c.operation, session.Handle()), static_cast<CK_RV>(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Results, PinPadResultTest,
    ::testing::Values(ResultCase{"ChangeDone", Operation::Change, Typed(kPin1, "4321"), CKR_OK},
                      ResultCase{"ChangeWrongPin", Operation::Change, Typed("9999", "4321"),
                                 CKR_PIN_INCORRECT},
                      ResultCase{"ChangeCancelledOnTheReader",
                                 Operation::Change,
                                 {SIM_KEYPAD_CANCEL, nullptr, nullptr},
                                 CKR_FUNCTION_CANCELED},
                      ResultCase{"ChangeTimedOut",
                                 Operation::Change,
                                 {SIM_KEYPAD_TIMEOUT, nullptr, nullptr},
                                 CKR_FUNCTION_CANCELED},
                      ResultCase{"ChangeNotSupported",
                                 Operation::Change,
                                 {SIM_KEYPAD_NOT_SUPPORTED, nullptr, nullptr},
                                 CKR_FUNCTION_NOT_SUPPORTED},
                      ResultCase{"ChangeNewPinTooShort", Operation::Change, Typed(kPin1, "12"),
                                 CKR_PIN_LEN_RANGE},
                      ResultCase{"UnblockDone", Operation::Unblock, Typed(kPuk, "4321"), CKR_OK},
                      ResultCase{"UnblockWrongPuk", Operation::Unblock, Typed("87654321", "4321"),
                                 CKR_PIN_INCORRECT},
                      ResultCase{"UnblockCancelledOnTheReader",
                                 Operation::Unblock,
                                 {SIM_KEYPAD_CANCEL, nullptr, nullptr},
                                 CKR_FUNCTION_CANCELED},
                      ResultCase{"UnblockNotSupported",
                                 Operation::Unblock,
                                 {SIM_KEYPAD_NOT_SUPPORTED, nullptr, nullptr},
                                 CKR_FUNCTION_NOT_SUPPORTED},
                      ResultCase{"UnblockNewPinTooShort", Operation::Unblock, Typed(kPuk, "12"),
                                 CKR_PIN_LEN_RANGE}),
    NameOfCase());

// A value that no keypad entry gives: the card leaves the reader while it prompts.
TEST_F(PinPadTest, ACardPulledWhileTheReaderPromptsComesBackAsTheModuleSaysIt)
{
    QueueKeypad(Operation::Change, Typed(kPin1, "4321"));
    Pkcs11Session session(m_module);
    OpenSession(session, false);

    const CK_RV result = Run(Operation::Change, session.Handle(),
                             WhenTheReaderPrompts([](wxDialog&) { sim_remove_card(kReader); }));

    EXPECT_EQ(result, static_cast<CK_RV>(CKR_DEVICE_REMOVED));
}

// ---- The calls the module receives ---------------------------------------------------

TEST_F(PinPadTest, TheChangeIsOneSetPinWithNullPinsOnTheWorkerThread)
{
    QueueKeypad(Operation::Change, Typed(kPin2, "654321"));
    Pkcs11Session session(m_module);
    OpenSession(session, true);

    EXPECT_EQ(Run(Operation::Change, session.Handle(), {}, true), static_cast<CK_RV>(CKR_OK));

    const std::vector<SimCallRecord> journal = Journal();
    ASSERT_EQ(JournalFunctions(), std::vector<std::string>{"C_SetPIN"});
    EXPECT_EQ(journal[0].session, session.Handle());
    EXPECT_EQ(journal[0].null_pins, 1);
    EXPECT_NE(journal[0].thread_id, sim_current_thread_id());
    EXPECT_EQ(journal[0].result, static_cast<CK_RV>(CKR_OK));
}

TEST_F(PinPadTest, TheUnblockLogsInAsSecurityOfficerThenSetsTheNewPinOnTheWorkerThread)
{
    ASSERT_EQ(sim_set_pin(PinSlot(false), SIM_USER_PIN, nullptr, 0), 0) << sim_last_error();
    QueueKeypad(Operation::Unblock, Typed(kPuk, "4321"));
    Pkcs11Session session(m_module);
    OpenSession(session, false);

    EXPECT_EQ(Run(Operation::Unblock, session.Handle()), static_cast<CK_RV>(CKR_OK));

    const std::vector<SimCallRecord> journal = Journal();
    ASSERT_EQ(JournalFunctions(), (std::vector<std::string>{"C_Login", "C_InitPIN"}));
    EXPECT_EQ(journal[0].user_type, static_cast<CK_USER_TYPE>(CKU_SO));
    for (const SimCallRecord& call : journal) {
        EXPECT_EQ(call.session, session.Handle()) << call.function;
        EXPECT_EQ(call.null_pins, 1) << call.function;
        EXPECT_NE(call.thread_id, sim_current_thread_id()) << call.function;
        EXPECT_EQ(call.result, static_cast<CK_RV>(CKR_OK)) << call.function;
    }
    EXPECT_EQ(sim_pin_tries_left(PinSlot(false), SIM_USER_PIN), 3) << "the PIN is not unblocked";
}

TEST_F(PinPadTest, AfterARefusedPukTheNewPinIsNotAskedFor)
{
    QueueKeypad(Operation::Unblock, Typed("87654321", "4321"));
    Pkcs11Session session(m_module);
    OpenSession(session, false);

    EXPECT_EQ(Run(Operation::Unblock, session.Handle()), static_cast<CK_RV>(CKR_PIN_INCORRECT));

    EXPECT_EQ(JournalFunctions(), std::vector<std::string>{"C_Login"});
    EXPECT_EQ(sim_pin_tries_left(PinSlot(false), SIM_PUK), 2);
}

// ---- The worker's life ---------------------------------------------------------------

TEST_F(PinPadTest, AWorkerThatFinishesBeforeShowModalStillEndsTheDialog)
{
    QueueKeypad(Operation::Change, Typed(kPin1, "4321"));
    Pkcs11Session session(m_module);
    OpenSession(session, false);
    CK_RV result = CKR_GENERAL_ERROR;

    {
        MyChangePinPadDlg dialog(&Window(), 3, m_module, session.Handle(), false);
        ASSERT_TRUE(WaitWithoutEvents([] { return CallCount("C_SetPIN") == 1; }))
            << "the worker made no call";
        const unsigned long worker = Journal()[0].thread_id;
        ASSERT_TRUE(WaitWithoutEvents([worker] { return ThreadEnded(worker); }))
            << "the worker did not end";

        wxTEST_DIALOG(dialog.ShowModal(), RunModal<MyChangePinPadDlg>());
        result = dialog.GetResult();
    }

    EXPECT_EQ(result, static_cast<CK_RV>(CKR_OK));
}

} // namespace
