// Kelvane on OpenSC's module with the test card in the bench's keypad reader (tests/pcsc/):
// OpenSC marks the tokens there as having a protected authentication path, so the PIN
// operations show the pinpad dialogs and leave the typing to the reader. The holder's part at
// the reader is played through the bench's keypad verbs, once the reader waits for it; what
// the reader asked for, and in which order, is read from the reader itself. Kelvane opens a
// module that records every call and its thread before it forwards the call to OpenSC, so
// that the tests see which calls the pinpad worker made and that nothing else reached the
// module while the worker's call was under way.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <wx/timer.h>

#include "CaseName.h"
#include "DialogTesting.h"
#include "KelvaneAppTest.h"
#include "MainWindowAccess.h"
#include "PcscBench.h"
#include "PinFlowFixture.h"
#include "RealModalLoop.h"
#include "gui/KelvaneFrame.h"
#include "gui/MyChangePinDlg.h"
#include "gui/MyChangePinPadDlg.h"
#include "gui/MyCheckPinPadDlg.h"
#include "gui/MyKelvaneFrame.h"
#include "gui/MyUnblockPinDlg.h"
#include "gui/MyUnblockPinPadDlg.h"

namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;
using pin_flow::Expect;
using pin_flow::Expectation;
using pin_flow::Operation;

// The test card, as tests/pcsc/ personalises it.
const char kPin1[] = "1234";
const char kPin2[] = "123456";
const char kPuk[] = "12345678";

// The bench's reader with a keypad, and the slots OpenSC gives the card's two applications
// there (each reader has four slots of its own).
constexpr int kKeypadReader = 2;
constexpr CK_SLOT_ID kPin1Slot = 8;

// A keypad entry takes a bench command or two; the dialog may stay open far longer than the
// harness's usual watchdog allows before the holder is done.
constexpr std::chrono::milliseconds kAtTheReader = 30s;

unsigned long ThisThread()
{
    return static_cast<unsigned long>(::syscall(SYS_gettid));
}

std::vector<std::string> Words(const std::string& text)
{
    std::istringstream stream(text);
    std::vector<std::string> words;
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

std::string Joined(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

// One line of the recording module's journal: a call starting or returning.
struct ModuleCall
{
    std::string event;    // "enter" or "leave"
    std::string function; // "C_SetPIN"
    unsigned long thread = 0;
    std::string details; // "pins=null", "user=0 pins=null", "rv=0x0", ...
};

// The journal's lines as the tests compare them, the thread told as the main one or not:
// "enter C_SetPIN worker pins=null".
std::string Described(const ModuleCall& call, unsigned long mainThread)
{
    std::string text =
        call.event + " " + call.function + (call.thread == mainThread ? " main" : " worker");
    return call.details.empty() ? text : text + " " + call.details;
}

// The holder at the keypad reader: each time the reader waits, types the next of its entries,
// as many as the reader asks for, or gives the reader another answer (cancel, time out) or
// takes the card out.
class HolderAtTheReader
{
public:
    HolderAtTheReader(std::string bench, std::vector<std::string> entries)
        : m_bench(std::move(bench)), m_entries(entries.begin(), entries.end())
    {}

    // Ends the reader's wait with this verb instead of typing ("keypad cancel", "remove").
    static HolderAtTheReader Answering(std::string bench, std::string verb)
    {
        HolderAtTheReader holder(std::move(bench), {});
        holder.m_answer = std::move(verb);
        return holder;
    }

    bool ReaderWaits() const { return std::filesystem::exists(m_bench + "/keypad/waiting"); }

    // What the reader asked for at each of its waits so far ("modify current new confirm").
    const Lines& Asks() const { return m_asks; }
    bool Done() const { return m_done; }

    // Answers the reader if it waits now; true once the holder has nothing more to give.
    bool AnswerIfAsked()
    {
        if (m_done || !ReaderWaits())
            return m_done;
        const std::optional<std::string> ask = Bench(m_bench, "keypad wait");
        if (!ask) {
            m_done = true;
            return true;
        }
        m_asks.push_back(Joined(Words(*ask)));
        if (m_answer) {
            Bench(m_bench, *m_answer);
            m_done = true;
            return true;
        }
        // The first word is the kind of entry, each word after it one PIN the reader takes:
        // "verify pin", "modify current new confirm".
        const std::size_t asked = Words(*ask).size() - 1;
        std::vector<std::string> typed;
        while (typed.size() < asked && !m_entries.empty()) {
            typed.push_back(m_entries.front());
            m_entries.pop_front();
        }
        if (typed.size() < asked) {
            ADD_FAILURE() << "the reader asked for more than the holder has to type: " << *ask;
            Bench(m_bench, "keypad cancel");
            m_done = true;
            return true;
        }
        Bench(m_bench, "keypad type " + Joined(typed));
        m_done = m_entries.empty();
        return m_done;
    }

    // Frees the worker when a test gives up on the dialog.
    void GiveUp() const
    {
        if (ReaderWaits())
            Bench(m_bench, "keypad cancel");
    }

private:
    std::string m_bench;
    std::deque<std::string> m_entries;
    std::optional<std::string> m_answer;
    Lines m_asks;
    bool m_done = false;
};

// Whether any pinpad dialog exists at all, shown or not.
bool PinPadDialogOpen()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (dynamic_cast<MyChangePinPadDlg*>(window) || dynamic_cast<MyUnblockPinPadDlg*>(window) ||
            dynamic_cast<MyCheckPinPadDlg*>(window))
            return true;
    return false;
}

// What the holder sees of a pinpad dialog while the reader waits.
struct PinPadSeen
{
    std::string title;
    std::string tries;
    bool shownAndModal = false;
    // The module's calls that had started and not returned, as Described gives them.
    Lines callsUnderWay;
};

class PcscKeypadTest : public PcscBenchTest
{
protected:
    void SetUp() override
    {
        PcscBenchTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_mainThread = ThisThread();
        SetEnvironment("KELVANE_RECORDED_MODULE", KELVANE_OPENSC_MODULE);
        SetEnvironment("KELVANE_RECORDING_JOURNAL", BenchFile("module-calls.log"));
        UseModuleFile(KELVANE_RECORDING_MODULE);
        ASSERT_TRUE(RunBench("insert " + std::to_string(kKeypadReader)));
    }

    // Kelvane started and connected to the card in the keypad reader; the log marked.
    void Connect()
    {
        ASSERT_TRUE(StartKelvane());
        m_window.ClickConnect();
        ASSERT_EQ(m_window.ConnectedSlot(), std::optional<CK_SLOT_ID>(kPin1Slot))
            << "the card in the keypad reader was not read";
        MarkLog();
        MarkReader();
    }

    // PinTraffic() starts here.
    void MarkReader()
    {
        std::ifstream journal(BenchFile("keypad/journal.log"));
        m_readerMark = 0;
        for (std::string line; std::getline(journal, line);)
            ++m_readerMark;
    }

    void Start(Operation operation, bool isPin2)
    {
        const CertificatePageView page =
            m_window.Page(isPin2 ? CertificatePage::Signature : CertificatePage::Authentication);
        m_window.Click(page.buttons[pin_flow::PageButtonOf(operation)]);
    }

    HolderAtTheReader Holder(std::vector<std::string> entries) const
    {
        return HolderAtTheReader(BenchFolder(), std::move(entries));
    }
    HolderAtTheReader HolderAnswering(const std::string& verb) const
    {
        return HolderAtTheReader::Answering(BenchFolder(), verb);
    }

    // The pinpad dialog of the operation, for real: once the reader waits, what the dialog
    // shows goes to *seen and whileWaiting runs (the reader still waiting); then the holder
    // answers the reader until it has given all it has.
    Expectation AtTheReader(Operation operation, std::shared_ptr<HolderAtTheReader> holder,
                            PinPadSeen* seen = nullptr,
                            std::function<void(wxDialog&)> whileWaiting = {})
    {
        switch (operation) {
        case Operation::Change:
            return Expect(PinPadDialog<MyChangePinPadDlg>(holder, seen, whileWaiting));
        case Operation::Unblock:
            return Expect(PinPadDialog<MyUnblockPinPadDlg>(holder, seen, whileWaiting));
        case Operation::Check:
            break;
        }
        return Expect(PinPadDialog<MyCheckPinPadDlg>(holder, seen, whileWaiting));
    }

    // The module's journal so far.
    std::vector<ModuleCall> ModuleCalls() const
    {
        std::vector<ModuleCall> calls;
        std::ifstream journal(BenchFile("module-calls.log"));
        for (std::string line; std::getline(journal, line);) {
            std::istringstream fields(line);
            ModuleCall call;
            fields >> call.event >> call.function >> call.thread;
            std::getline(fields >> std::ws, call.details);
            calls.push_back(call);
        }
        return calls;
    }

    // The calls started and not yet returned.
    Lines CallsUnderWay() const
    {
        std::vector<ModuleCall> open;
        for (const ModuleCall& call : ModuleCalls()) {
            if (call.event == "enter") {
                open.push_back(call);
                continue;
            }
            for (auto started = open.begin(); started != open.end(); ++started)
                if (started->function == call.function && started->thread == call.thread) {
                    open.erase(started);
                    break;
                }
        }
        Lines described;
        for (const ModuleCall& call : open)
            described.push_back(Described(call, m_mainThread));
        return described;
    }

    // Every call of a thread other than the main one, as it started.
    Lines CallsOffTheMainThread() const
    {
        Lines calls;
        for (const ModuleCall& call : ModuleCalls())
            if (call.thread != m_mainThread && call.event == "enter")
                calls.push_back(Described(call, m_mainThread));
        return calls;
    }

    // The journal from the last session opened up to now, without the return values: at a
    // box after a pinpad operation, the pinpad dialog's session and everything since.
    Lines SinceTheLastSessionOpened() const
    {
        const std::vector<ModuleCall> calls = ModuleCalls();
        std::size_t from = calls.size();
        for (std::size_t i = 0; i < calls.size(); ++i)
            if (calls[i].event == "leave" && calls[i].function == "C_OpenSession")
                from = i + 1;
        Lines described;
        for (std::size_t i = from; i < calls.size(); ++i) {
            ModuleCall call = calls[i];
            call.details = call.details.substr(0, call.details.find("rv="));
            while (!call.details.empty() && call.details.back() == ' ')
                call.details.pop_back();
            described.push_back(Described(call, m_mainThread));
        }
        return described;
    }

    // What the keypad reader was asked and answered, and the PIN commands it passed to the
    // card, since the card was connected: its journal without the feature queries, the
    // card's reading and the tries queries (VERIFY without data) of each token information.
    // An ask keeps its first words ("modify current new confirm"), not the structure's
    // figures.
    Lines PinTraffic() const
    {
        Lines traffic;
        std::ifstream journal(BenchFile("keypad/journal.log"));
        std::size_t line = 0;
        for (std::string text; std::getline(journal, text); ++line) {
            if (line < m_readerMark)
                continue;
            const std::string command = text.substr(0, text.find(" -> "));
            const bool pinCommand = text.rfind("card 0020", 0) == 0 ||
                                    text.rfind("card 0024", 0) == 0 ||
                                    text.rfind("card 002C", 0) == 0;
            if (text.rfind("card ", 0) == 0) {
                // "card " and a command of four bytes: no data, a tries query.
                if (pinCommand && command.size() > 5 + 8)
                    traffic.push_back(text);
                continue;
            }
            if (text.rfind("features", 0) == 0 || text.rfind("properties", 0) == 0)
                continue;
            traffic.push_back(text.substr(0, text.find(" timeout=")));
        }
        return traffic;
    }

    // The lengths the holder's entries had at the reader, in the order typed, all attempts
    // together: "8 4 4" is a PUK, then a four-digit PIN twice.
    std::string TypedLengths() const
    {
        std::vector<std::string> lengths;
        for (const std::string& line : PinTraffic())
            if (line.rfind("typed ", 0) == 0) {
                const std::vector<std::string> words = Words(line.substr(0, line.find(" -> ")));
                lengths.insert(lengths.end(), words.begin() + 1, words.end());
            }
        return Joined(lengths);
    }

    // Blocks PIN1 on the card: three wrong PINs through the module, each in a session of its
    // own, as another program would type them.
    void BlockPin1()
    {
        for (int wrong = 0; wrong < 3; ++wrong)
            pin_flow::TokenAnswerToLogin(m_window.Module(), kPin1Slot, CKU_USER, "9999");
        ASSERT_EQ(CardState()["pin1_tries"], "0") << "PIN1 was not blocked for the test";
        MarkLog();
        MarkReader();
    }

    MainWindowTestAccess m_window;
    unsigned long m_mainThread = 0;
    std::size_t m_readerMark = 0;

private:
    template <class Dialog>
    RunModal<Dialog> PinPadDialog(std::shared_ptr<HolderAtTheReader> holder, PinPadSeen* seen,
                                  std::function<void(wxDialog&)> whileWaiting)
    {
        return RunModal<Dialog>()
            .WatchdogAfter(kAtTheReader)
            .WaitUntil("the reader to wait for the holder",
                       [holder] { return holder->ReaderWaits(); })
            .Then([this, seen, whileWaiting](Dialog& dialog) {
                if (seen) {
                    seen->title = dialog.GetTitle().utf8_string();
                    seen->tries = pin_flow::TriesLabel(dialog);
                    seen->shownAndModal = dialog.IsShown() && dialog.IsModal();
                    seen->callsUnderWay = CallsUnderWay();
                }
                if (whileWaiting)
                    whileWaiting(dialog);
            })
            .WaitUntil("the holder to answer every ask of the reader",
                       [holder] { return holder->AnswerIfAsked(); })
            .OnWatchdog([holder] { holder->GiveUp(); });
    }
};

// ---- A change on the keypad ------------------------------------------------------------

struct ChangeCase
{
    const char* name;
    bool isPin2;
    const char* pinName;
    const char* current;
    const char* newPin;
    const char* stateKey;
    // The reader's entries and what it sent the card (PINs masked, padded to 8 bytes).
    const char* typed;
    const char* changeCommand;
};

void PrintTo(const ChangeCase& c, std::ostream* out)
{
    *out << c.name;
}

class PcscKeypadChangeTest : public PcscKeypadTest, public ::testing::WithParamInterface<ChangeCase>
{
};

TEST_P(PcscKeypadChangeTest, TheReaderTakesThePinsWhileTheDialogShowsThenTheBoxConfirms)
{
    const ChangeCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Connect());
    const std::string pin = c.pinName;
    auto holder = std::make_shared<HolderAtTheReader>(Holder({c.current, c.newPin, c.newPin}));
    PinPadSeen seen;
    bool pinPadGoneAtTheBox = false;
    Lines callsAtTheBox;

    pin_flow::WithDialogs([&] { Start(Operation::Change, c.isPin2); },
                          {AtTheReader(Operation::Change, holder, &seen),
                           Expect(ExpectInformation(pin + " has been changed successfully", [&] {
                               pinPadGoneAtTheBox = !PinPadDialogOpen();
                               callsAtTheBox = SinceTheLastSessionOpened();
                           }))});

    EXPECT_EQ(seen.title, "Change " + pin);
    EXPECT_EQ(seen.tries, pin + " Tries Left = 3");
    EXPECT_TRUE(seen.shownAndModal);
    EXPECT_EQ(PinTraffic(), (Lines{"modify current new confirm", c.typed,
                                   c.changeCommand + std::string(" -> 9000")}));
    // While the reader waited, the worker's call was the only one under way; from the
    // dialog's session to the box, the worker's call and the session's close are all.
    EXPECT_EQ(seen.callsUnderWay, Lines{"enter C_SetPIN worker pins=null"});
    EXPECT_EQ(callsAtTheBox,
              (Lines{"enter C_SetPIN worker pins=null", "leave C_SetPIN worker pins=null",
                     "enter C_CloseSession main", "leave C_CloseSession main"}));
    EXPECT_TRUE(pinPadGoneAtTheBox) << "the pinpad dialog was still open at the box";
    EXPECT_EQ(NewLogMessages(),
              (Lines{"Change of " + pin + " requested", pin + " has been changed successfully"}));
    EXPECT_EQ(CallsOffTheMainThread(), Lines{"enter C_SetPIN worker pins=null"});
    auto card = CardState();
    EXPECT_EQ(card[std::string(c.stateKey) + "_value"], c.newPin);
    EXPECT_EQ(card[std::string(c.stateKey) + "_tries"], "3");
    EXPECT_EQ(card["reader"], std::to_string(kKeypadReader));
}

INSTANTIATE_TEST_SUITE_P(
    Pins, PcscKeypadChangeTest,
    ::testing::Values(ChangeCase{"Pin1", false, "PIN1", kPin1, "4321", "pin1", "typed 4 4 4",
                                 "card 0024000110********FFFFFFFF********FFFFFFFF"},
                      ChangeCase{"Pin2", true, "PIN2", kPin2, "654321", "pin2", "typed 6 6 6",
                                 "card 0024000210************FFFF************FFFF"}),
    NameOfCase());

// OpenSC reports the last try and the block, never a low count: after one wrong PIN the
// dialog still says 3 while the card has 2.
TEST_F(PcscKeypadTest, WrongCurrentPinsAreAskedAboutAndTheNextDialogsFollowTheCard)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    const std::string question =
        "The current PIN1 your entered is incorrect.\nDo you want to retry?";
    std::vector<PinPadSeen> seen(3);
    Lines cardTriesAtEachQuestion;
    const auto noteCardTries = [&] {
        cardTriesAtEachQuestion.push_back(CardState()["pin1_tries"]);
    };

    pin_flow::WithDialogs(
        [&] { Start(Operation::Change, false); },
        {AtTheReader(Operation::Change,
                     std::make_shared<HolderAtTheReader>(Holder({"9999", "4321", "4321"})),
                     &seen[0]),
         pin_flow::ExpectRetryQuestion(question, wxID_YES, noteCardTries),
         AtTheReader(Operation::Change,
                     std::make_shared<HolderAtTheReader>(Holder({"9999", "4321", "4321"})),
                     &seen[1]),
         pin_flow::ExpectRetryQuestion(question, wxID_YES, noteCardTries),
         AtTheReader(Operation::Change,
                     std::make_shared<HolderAtTheReader>(Holder({kPin1, "4321", "4321"})),
                     &seen[2]),
         Expect(ExpectInformation("PIN1 has been changed successfully"))});

    Lines tries;
    for (const PinPadSeen& dialog : seen) {
        EXPECT_EQ(dialog.title, "Change PIN1");
        EXPECT_TRUE(dialog.shownAndModal);
        tries.push_back(dialog.tries);
    }
    EXPECT_EQ(tries, (Lines{"PIN1 Tries Left = 3", "PIN1 Tries Left = 3", "PIN1 Tries Left = 1"}));
    EXPECT_EQ(cardTriesAtEachQuestion, (Lines{"2", "1"}));
    EXPECT_EQ(NewLogMessages(),
              (Lines{"Change of PIN1 requested", "The current PIN1 entered is incorrect.",
                     "Retrying...", "The current PIN1 entered is incorrect.", "Retrying...",
                     "PIN1 has been changed successfully"}));
    auto card = CardState();
    EXPECT_EQ(card["pin1_value"], "4321");
    EXPECT_EQ(card["pin1_tries"], "3");
}

// ---- A check on the keypad --------------------------------------------------------------

// The reader takes the PIN for a login of the worker's; the card's own counter drops at the
// wrong PIN and is full again after the right one. OpenSC tells no count before the last try,
// so the box tells none either.
TEST_F(PcscKeypadTest, AWrongCheckCostsTheCardATryAndTheRightOneFillsItAgain)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    PinPadSeen seen;
    std::string cardTriesAtTheBox;
    Lines callsAtTheBox;

    pin_flow::WithDialogs(
        [&] { Start(Operation::Check, false); },
        {AtTheReader(Operation::Check, std::make_shared<HolderAtTheReader>(Holder({"9999"})),
                     &seen),
         Expect(ExpectError("The PIN1 you entered is not correct.", [&] {
             cardTriesAtTheBox = CardState()["pin1_tries"];
             callsAtTheBox = SinceTheLastSessionOpened();
         }))});

    EXPECT_EQ(seen.title, "Check PIN1");
    EXPECT_EQ(seen.tries, "PIN1 Tries Left = 3");
    EXPECT_TRUE(seen.shownAndModal);
    EXPECT_EQ(seen.callsUnderWay, Lines{"enter C_Login worker user=CKU_USER pins=null"});
    EXPECT_EQ(cardTriesAtTheBox, "2");
    // The refused login needs no logout; the tries are asked on the main thread.
    EXPECT_EQ(callsAtTheBox, (Lines{"enter C_Login worker user=CKU_USER pins=null",
                                    "leave C_Login worker user=CKU_USER pins=null",
                                    "enter C_CloseSession main", "leave C_CloseSession main",
                                    "enter C_GetTokenInfo main", "leave C_GetTokenInfo main"}));
    const Lines wrongTraffic = PinTraffic();

    MarkLog();
    MarkReader();
    pin_flow::WithDialogs(
        [&] { Start(Operation::Check, false); },
        {AtTheReader(Operation::Check, std::make_shared<HolderAtTheReader>(Holder({kPin1}))),
         Expect(ExpectInformation("PIN1 is correct",
                                  [&] { callsAtTheBox = SinceTheLastSessionOpened(); }))});

    // The logout comes from the main thread once the worker's login has returned, before
    // the session closes and before the box.
    EXPECT_EQ(callsAtTheBox, (Lines{"enter C_Login worker user=CKU_USER pins=null",
                                    "leave C_Login worker user=CKU_USER pins=null",
                                    "enter C_Logout main", "leave C_Logout main",
                                    "enter C_CloseSession main", "leave C_CloseSession main"}));
    EXPECT_EQ(NewLogMessages(), (Lines{"Check of PIN1 requested", "PIN1 is correct"}));
    EXPECT_EQ(CallsOffTheMainThread(), (Lines{"enter C_Login worker user=CKU_USER pins=null",
                                              "enter C_Login worker user=CKU_USER pins=null"}));
    // The reader verifies the PIN it collected, as the card's answer counts the tries.
    EXPECT_EQ(wrongTraffic,
              (Lines{"verify pin", "typed 4", "card 0020000108********FFFFFFFF -> 63C2"}));
    EXPECT_EQ(PinTraffic(),
              (Lines{"verify pin", "typed 4", "card 0020000108********FFFFFFFF -> 9000"}));
    auto card = CardState();
    EXPECT_EQ(card["pin1_value"], kPin1);
    EXPECT_EQ(card["pin1_tries"], "3");
}

// ---- The reader's other answers ----------------------------------------------------------

struct AnswerCase
{
    const char* name;
    // What the holder does at the reader: a bench verb, or entries to type when empty.
    const char* verb;
    std::vector<std::string> typed;
    // The box the holder is shown afterwards, if any, and the log's lines.
    const char* errorBox;
    Lines log;
};

void PrintTo(const AnswerCase& c, std::ostream* out)
{
    *out << c.name;
}

class PcscKeypadAnswerTest : public PcscKeypadTest, public ::testing::WithParamInterface<AnswerCase>
{
};

TEST_P(PcscKeypadAnswerTest, TheHolderIsToldAndTheCardKeepsItsPin)
{
    const AnswerCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Connect());
    auto holder =
        std::make_shared<HolderAtTheReader>(*c.verb ? HolderAnswering(c.verb) : Holder(c.typed));
    std::vector<Expectation> dialogs = {AtTheReader(Operation::Change, holder)};
    if (c.errorBox)
        dialogs.push_back(Expect(ExpectError(c.errorBox)));

    pin_flow::WithDialogs([&] { Start(Operation::Change, false); }, dialogs);

    EXPECT_EQ(NewLogMessages(), c.log);
    auto card = CardState();
    EXPECT_EQ(card["pin1_value"], kPin1);
    EXPECT_EQ(card["pin1_tries"], "3");
    // The window takes the next operation: the card is still there and read as before.
    pin_flow::WithDialogs([&] { Start(Operation::Change, false); },
                          {AtTheReader(Operation::Change, std::make_shared<HolderAtTheReader>(
                                                              Holder({kPin1, "4321", "4321"}))),
                           Expect(ExpectInformation("PIN1 has been changed successfully"))});
    EXPECT_EQ(CardState()["pin1_value"], "4321");
}

INSTANTIATE_TEST_SUITE_P(
    Answers, PcscKeypadAnswerTest,
    ::testing::Values(AnswerCase{"CancelledOnTheReader",
                                 "keypad cancel",
                                 {},
                                 nullptr,
                                 {"Change of PIN1 requested", "Request canceled by user"}},
                      AnswerCase{"TheReadersTimeRanOut",
                                 "keypad timeout",
                                 {},
                                 nullptr,
                                 {"Change of PIN1 requested", "Request canceled by user"}},
                      AnswerCase{"TheNewPinsDiffer",
                                 "",
                                 {kPin1, "4321", "5678"},
                                 "Error \"CKR_PIN_INVALID\" while changing PIN1 of the card\n"
                                 "The new PIN1 was typed differently the second time, or the "
                                 "card did not accept it. Please try again.",
                                 {"Change of PIN1 requested",
                                  "Error \"CKR_PIN_INVALID\" while changing PIN1 of the card"}}),
    NameOfCase());

// ---- An unblock on the keypad ------------------------------------------------------------

// What OpenSC answers C_InitPIN without a PIN after a security officer login that kept no
// PUK, which depends on its version (tests/pcsc/README.md): before 0.24 it will not send the
// RESET RETRY COUNTER it builds without data; from 0.24 it sends it, and the card, which has
// verified no PUK, refuses it.
std::string UnblockWithoutPukRefusal()
{
    const char* version = std::getenv("KELVANE_PCSC_OPENSC_VERSION");
    int major = 0;
    int minor = 0;
    if (!version || std::sscanf(version, "%d.%d", &major, &minor) != 2) {
        ADD_FAILURE() << "the bench names no OpenSC version";
        return {};
    }
    return std::pair(major, minor) < std::pair(0, 24) ? "CKR_ARGUMENTS_BAD"
                                                      : "CKR_USER_NOT_LOGGED_IN";
}

// OpenSC cannot unblock on the keypad a card that has no security officer PIN: the login as
// security officer without a PUK succeeds without asking the reader and keeps no PUK, and
// C_InitPIN without a PIN is then refused without the reader being asked. The holder is
// shown that refusal, the card keeps its blocked PIN and its PUK's tries, and nothing waits
// for a keypad that was never asked.
TEST_F(PcscKeypadTest, AKeypadUnblockWithoutAPukIsRefusedBeforeTheReaderIsAsked)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_NO_FATAL_FAILURE(BlockPin1());

    pin_flow::WithDialogs([&] { Start(Operation::Unblock, false); },
                          {Expect(RunModal<MyUnblockPinPadDlg>().WatchdogAfter(kAtTheReader)),
                           Expect(ExpectError("Error \"" + UnblockWithoutPukRefusal() +
                                              "\" while unblocking PIN1 of the card"))});

    EXPECT_EQ(CallsOffTheMainThread(), (Lines{"enter C_Login worker user=CKU_SO pins=null",
                                              "enter C_InitPIN worker pins=null"}));
    EXPECT_EQ(PinTraffic(), Lines{}) << "the reader was asked, or a PIN went to the card";
    EXPECT_EQ(NewLogMessages(), Lines{});
    auto card = CardState();
    EXPECT_EQ(card["pin1_value"], kPin1);
    EXPECT_EQ(card["pin1_tries"], "0");
    EXPECT_EQ(card["puk_tries"], "3");
}

// ---- The window while the reader waits ---------------------------------------------------

// Counts what the main loop does for the dialog and the window while the reader waits.
struct LoopActivity
{
    int timerTicks = 0;
    int idleEvents = 0;
    int dialogPaints = 0;
    int windowPaints = 0;
};

TEST_F(PcscKeypadTest, WhileTheReaderWaitsTheLoopRunsAndTheWindowsAreDrawn)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    auto holder = std::make_shared<HolderAtTheReader>(Holder({kPin1, "4321", "4321"}));
    // Shared with the handlers, which may outlive the test's scope on the window's page.
    const auto activity = std::make_shared<LoopActivity>();
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [activity](wxTimerEvent&) { ++activity->timerTicks; });
    const auto counting = [activity](int LoopActivity::*count) {
        return [activity, count](wxEvent& event) {
            ++((*activity).*count);
            event.Skip();
        };
    };
    wxPanel* page = m_window.Page(CertificatePage::Authentication).panel;
    wxPoint movedTo;
    wxPoint dialogAt;
    bool stillWaiting = false;
    Lines underWay;

    const auto whileWaiting = [&](wxDialog& dialog) {
        timer.Start(20);
        dialog.Bind(wxEVT_IDLE, counting(&LoopActivity::idleEvents));
        dialog.Bind(wxEVT_PAINT, counting(&LoopActivity::dialogPaints));
        page->Bind(wxEVT_PAINT, counting(&LoopActivity::windowPaints));
        movedTo = dialog.GetPosition() + wxPoint(40, 30);
        dialog.Move(movedTo);
        dialog.Refresh();
        page->Refresh();
    };
    // The loop's own work, seen from inside the dialog's modal loop before the holder types.
    const auto loopWorked = [activity] {
        return activity->timerTicks >= 3 && activity->idleEvents >= 1 &&
               activity->dialogPaints >= 1 && activity->windowPaints >= 1;
    };

    pin_flow::WithDialogs(
        [&] { Start(Operation::Change, false); },
        {Expect(RunModal<MyChangePinPadDlg>()
                    .WatchdogAfter(kAtTheReader)
                    .WaitUntil("the reader to wait for the holder",
                               [holder] { return holder->ReaderWaits(); })
                    .Then(whileWaiting)
                    .WaitUntil("timer ticks, idle time and the windows drawn", loopWorked)
                    .Then([&](MyChangePinPadDlg& dialog) {
                        dialogAt = dialog.GetPosition();
                        stillWaiting = holder->ReaderWaits();
                        underWay = CallsUnderWay();
                    })
                    .WaitUntil("the holder to answer every ask of the reader",
                               [holder] { return holder->AnswerIfAsked(); })
                    .OnWatchdog([holder] { holder->GiveUp(); })),
         Expect(ExpectInformation("PIN1 has been changed successfully"))});
    timer.Stop();

    EXPECT_GE(activity->timerTicks, 3);
    EXPECT_GE(activity->idleEvents, 1);
    EXPECT_GE(activity->dialogPaints, 1) << "the dialog was not drawn while the reader waited";
    EXPECT_GE(activity->windowPaints, 1) << "the main window was not drawn while the reader waited";
    EXPECT_EQ(dialogAt, movedTo) << "the dialog did not move";
    EXPECT_TRUE(stillWaiting) << "the reader had stopped waiting before the loop was seen working";
    EXPECT_EQ(underWay, Lines{"enter C_SetPIN worker pins=null"});
    EXPECT_EQ(holder->Asks(), Lines{"modify current new confirm"});
    EXPECT_EQ(CardState()["pin1_value"], "4321");
}

// ---- The card taken out while the reader waits -------------------------------------------

// An error box whose text is one of several, each a true account of the same event; the
// text shown goes to *shown.
class ExpectErrorAmong : public wxExpectModalBase<wxMessageDialog, ExpectErrorAmong>
{
public:
    ExpectErrorAmong(Lines texts, std::string* shown) : m_texts(std::move(texts)), m_shown(shown) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        *m_shown = dialog->GetMessage().utf8_string();
        EXPECT_NE(std::find(m_texts.begin(), m_texts.end(), *m_shown), m_texts.end())
            << "the box says: " << *m_shown;
        EXPECT_EQ(dialog->GetCaption().utf8_string(), "Error") << *m_shown;
        EXPECT_EQ(dialog->GetMessageDialogStyle() & wxICON_MASK, wxICON_ERROR) << *m_shown;
        EXPECT_EQ(dialog->GetParent(), CurrentMainWindow()) << *m_shown;
        return wxID_OK;
    }

private:
    Lines m_texts;
    std::string* m_shown;
};

const std::string kChangeAnswerLost =
    "The card's answer never arrived, so PIN1 may or may not have been changed. Next time, try the "
    "new PIN1 first, and the old one only if the card refuses it: the card counts every wrong try "
    "and blocks PIN1 when none are left.";

// The bench's reader, like a real one, fails the keypad call when the card goes. What OpenSC
// makes of that depends on whether pcscd has seen the card go by the time the call fails:
// the card removed, or a general error.
TEST_F(PcscKeypadTest, ACardTakenOutWhileTheReaderWaitsEndsTheDialogWithABox)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    auto holder = std::make_shared<HolderAtTheReader>(HolderAnswering("remove"));
    std::string box;

    pin_flow::WithDialogs(
        [&] { Start(Operation::Change, false); },
        {AtTheReader(Operation::Change, holder),
         Expect(ExpectErrorAmong(
             {"Error \"CKR_DEVICE_REMOVED\" while changing PIN1 of the card\n" + kChangeAnswerLost,
              "Error \"CKR_GENERAL_ERROR\" while changing PIN1 of the card\n" + kChangeAnswerLost},
             &box))});

    EXPECT_EQ(holder->Asks(), Lines{"modify current new confirm"});
    EXPECT_EQ(PinTraffic(), (Lines{"modify current new confirm", "removed -> error"}));
    // The reader may have sent the change before the card went: the module cannot tell.
    EXPECT_EQ(NewLogMessages(), (Lines{"Change of PIN1 requested", box.substr(0, box.find('\n')),
                                       kChangeAnswerLost}));
    // The window is the holder's again: Connect finds no card and says so.
    wxTEST_DIALOG(m_window.ClickConnect(), ExpectWarning("No smart card detected on your machine"));
    EXPECT_EQ(m_window.ConnectedSlot(), std::nullopt);
    EXPECT_EQ(m_window.StatusText(), "Not connected");
    EXPECT_EQ(CardState()["pin1_value"], kPin1);
}

// ---- Typing on the computer on a keypad reader -------------------------------------------

// Answers the keypad reader with Cancel whenever it asks, from a thread of its own: while a
// keyboard operation runs, the module is called on the main thread, and a reader that asks
// would hold that thread until its own time ran out. What the reader asked is kept, each
// with the module calls under way at that moment.
class CancelEveryAsk
{
public:
    CancelEveryAsk(std::string bench, std::function<Lines()> callsUnderWay)
        : m_bench(std::move(bench)), m_callsUnderWay(std::move(callsUnderWay))
    {
        m_thread = std::thread([this] { Watch(); });
    }
    ~CancelEveryAsk() { Stop(); }
    CancelEveryAsk(const CancelEveryAsk&) = delete;
    CancelEveryAsk& operator=(const CancelEveryAsk&) = delete;

    // What the reader asked, once the watch has ended.
    const Lines& Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_asks;
    }

private:
    void Watch()
    {
        const std::string gate = m_bench + "/keypad/waiting";
        while (!m_stop) {
            std::ifstream waiting(gate);
            std::string ask;
            if (std::getline(waiting, ask) && !ask.empty()) {
                m_asks.push_back(ask + ", while the module was in: " + Joined(m_callsUnderWay()));
                Bench(m_bench, "keypad cancel");
            }
            std::this_thread::sleep_for(10ms);
        }
    }

    std::string m_bench;
    std::function<Lines()> m_callsUnderWay;
    std::atomic<bool> m_stop = false;
    Lines m_asks;
    std::thread m_thread;
};

struct KeyboardCase
{
    const char* name;
    Operation operation;
    const char* title;
    const char* tries;
    const char* first;
    const char* box;
    // What the card received through the reader (PINs masked, padded to 8 bytes).
    Lines cardCommands;
};

void PrintTo(const KeyboardCase& c, std::ostream* out)
{
    *out << c.name;
}

class PcscKeypadKeyboardTest : public PcscKeypadTest,
                               public ::testing::WithParamInterface<KeyboardCase>
{
};

TEST_P(PcscKeypadKeyboardTest, WithTypingOnTheComputerChosenTheKeypadIsLeftAlone)
{
    const KeyboardCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Connect());
    m_window.ToggleMenuItem(ID_MENU_TYPE_PINS_ON_COMPUTER);
    ASSERT_TRUE(m_window.MenuItemChecked(ID_MENU_TYPE_PINS_ON_COMPUTER));
    std::string title;
    std::string tries;
    const auto look = [&] {
        if (wxDialog* dialog = real_modal_loop::InnermostDialog())
            title = dialog->GetTitle().utf8_string();
    };
    CancelEveryAsk reader(BenchFolder(), [this] { return CallsUnderWay(); });

    pin_flow::WithDialogs([&] { Start(c.operation, false); },
                          {pin_flow::TypeAndConfirm(c.operation, c.first, "4321", &tries, look),
                           Expect(ExpectInformation(c.box))});

    EXPECT_EQ(reader.Stop(), Lines{}) << "the reader's keypad was asked for the PINs";
    EXPECT_EQ(title, c.title);
    EXPECT_EQ(tries, c.tries);
    EXPECT_EQ(PinTraffic(), c.cardCommands);
    EXPECT_EQ(CallsOffTheMainThread(), Lines{});
    auto card = CardState();
    EXPECT_EQ(card["pin1_value"], "4321");
    EXPECT_EQ(card["pin1_tries"], "3");
}

INSTANTIATE_TEST_SUITE_P(Operations, PcscKeypadKeyboardTest,
                         ::testing::Values(KeyboardCase{
                             "Change",
                             Operation::Change,
                             "Change PIN1",
                             "PIN1 Tries Left = 3",
                             kPin1,
                             "PIN1 has been changed successfully",
                             {"card 0020000108********FFFFFFFF -> 9000",
                              "card 0024000110********FFFFFFFF********FFFFFFFF -> 9000"}}),
                         NameOfCase());

// The PUK and the new PIN typed on the computer do not keep OpenSC (0.23 and 0.26 alike) from
// the keypad: on a reader with one it sends every unblock there, whatever the PINs it was
// given, and asks for the PUK and the new PIN twice while C_InitPIN holds the main thread.
// The holder who cancels on the reader is told the module's answer; the card keeps its PIN
// and its PUK's tries.
TEST_F(PcscKeypadTest, WithTypingOnTheComputerOpenScStillTakesAnUnblockToTheKeypad)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    m_window.ToggleMenuItem(ID_MENU_TYPE_PINS_ON_COMPUTER);
    CancelEveryAsk reader(BenchFolder(), [this] { return CallsUnderWay(); });

    pin_flow::WithDialogs(
        [&] { Start(Operation::Unblock, false); },
        {pin_flow::TypeAndConfirm(Operation::Unblock, kPuk, "43214321"),
         Expect(ExpectError("Error \"CKR_FUNCTION_CANCELED\" while unblocking PIN1 of the card"))});

    EXPECT_EQ(reader.Stop(), Lines{"modify current new confirm, while the module was in: "
                                   "enter C_InitPIN main pins=given"});
    EXPECT_EQ(CallsOffTheMainThread(), Lines{});
    auto card = CardState();
    EXPECT_EQ(card["pin1_value"], kPin1);
    EXPECT_EQ(card["puk_tries"], "3");
}

} // namespace
