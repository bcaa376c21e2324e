// The card pulled out, or pcscd killed, at each command a flow sends the card: a connect and
// the PIN operations, typed on the computer in a plain reader and on the keypad reader. The
// bench's card acts at the chosen command itself (tests/pcsc/, `pull`, `kill-pcscd`), before
// running it or after running it with its answer lost, so every moment of a flow is reached
// and no script races OpenSC. Whatever the window shows is answered as a holder would, and
// what it showed is then held against the card: a success box only when the card holds the
// new PIN, a failure box only when it holds the old one, the lost answer told as such. The
// card put back (or pcscd started again) must be read by Connect, the PIN the holder was told
// of must log in, and the log must tell what happened without a PIN in it.
//
// Each case runs twice: with the watch off, as above, and with the window following the card
// reader. Then the watch, not a click, reads the card (a connect is the watch reading a card
// put in), the window must let go of a card that is gone as soon as the watch can see it,
// with nothing of its holder left on screen, and must read the card put back by itself.
//
// A case is a flow, a way and a command number, counted from the moment the flow starts, in
// OpenSC's order of commands. Past the end of a flow the pull never fires: the case is then a
// plain run, which must succeed as such.

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <wx/msgdlg.h>

#include "CaseName.h"
#include "DialogTesting.h"
#include "GtkEvents.h"
#include "MainWindowAccess.h"
#include "PcscBench.h"
#include "PinFlowFixture.h"
#include "PullSweepCases.h"
#include "RealModalLoop.h"
#include "TimeLimits.h"
#include "gui/MyChangePinDlg.h"
#include "gui/MyChangePinPadDlg.h"
#include "gui/MyUnblockPinDlg.h"
#include "gui/MyUnblockPinPadDlg.h"

namespace pull_sweep {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Lines = std::vector<std::string>;

// The test card, as tests/pcsc/ personalises it, and the new PINs the holder types: digits
// that appear in no other text the program shows or logs.
const char kPuk[] = "12345678";
const char kReaderPrefix[] = "Kelvane Bench Reader 00 0";
const char kKeypadReaderName[] = "Kelvane Bench Keypad 00 00";
const char kGivenName[] = "Ilze";

// How long a case may take from the holder's click to the window being the holder's again.
// The keypad reader waits up to its structure's 30 seconds for keys that never come; every
// other wait in OpenSC's PC/SC layer ends at once when the card or pcscd goes (a dead socket,
// an empty reader). Ten seconds on top cover a sanitizer build on a busy machine; under
// valgrind the harness's time scale stretches it.
constexpr auto kCaseBound = 40s;

// How long the watch may take to see that the card went, and to read the card put back. It
// looks several times a second, but only one look in ReaderWatch::kWholeLookEvery lists the
// slots when no slot event came, which is how it sees pcscd gone and back: seven seconds at
// worst at the window's pace. Reading the card takes about two seconds on the bench under the
// sanitizer; the rest covers a busy machine.
constexpr auto kWatchBound = 20s;

std::string ReaderName(int reader)
{
    if (reader == kKeypadReader)
        return kKeypadReaderName;
    return kReaderPrefix + std::to_string(reader);
}

std::vector<std::string> Words(const std::string& text)
{
    std::istringstream stream(text);
    std::vector<std::string> words;
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

// Every run of digits in the text.
std::vector<std::string> DigitRuns(const std::string& text)
{
    std::vector<std::string> runs;
    std::string run;
    for (char c : text + " ") {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            run += c;
        } else if (!run.empty()) {
            runs.push_back(run);
            run.clear();
        }
    }
    return runs;
}

// A box the window showed, as the holder saw it.
struct Box
{
    std::string caption;
    std::string text;
};

// The holder at the reader's keypad: from a thread of its own, because the reader holds the
// main thread's module call while it waits. Types what the reader asks for, each time it asks.
class KeypadTyping
{
public:
    KeypadTyping(std::string bench, std::string login, std::string newPin)
        : m_bench(std::move(bench)), m_login(std::move(login)), m_newPin(std::move(newPin)),
          m_thread([this] { Run(); })
    {}
    ~KeypadTyping()
    {
        m_stop = true;
        m_thread.join();
    }
    KeypadTyping(const KeypadTyping&) = delete;
    KeypadTyping& operator=(const KeypadTyping&) = delete;

private:
    void Run()
    {
        const std::string waiting = m_bench + "/keypad/waiting";
        while (!m_stop) {
            std::this_thread::sleep_for(20ms); // the reader's file is looked at, not waited on
            if (!std::filesystem::exists(waiting))
                continue;
            std::ifstream file(waiting);
            std::string ask;
            std::getline(file, ask);
            const std::vector<std::string> words = Words(ask);
            if (words.empty())
                continue;
            std::string typed;
            for (std::size_t i = 1; i < words.size(); ++i)
                typed += " " + (words[i] == "current" || words[i] == "pin" ? m_login : m_newPin);
            // The card may go during the wait: a verb that finds the wait over is no fault.
            const std::string command = "KELVANE_PCSC_DIR='" + m_bench + "' bash '" +
                                        KELVANE_PCSC_STACK_SCRIPT + "' keypad type" + typed +
                                        " >/dev/null 2>&1";
            [[maybe_unused]] const int ignored = std::system(command.c_str());
        }
    }

    std::string m_bench;
    std::string m_login;
    std::string m_newPin;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// What the hook answers for a dialog the expectation handles: nothing, where the dialog is
// to run its own loop (a pinpad dialog, which its worker's call ends; a keyboard dialog,
// typed into from inside its loop).
int RunForReal(const wxModalExpectation& expectation, wxDialog* dialog)
{
    const int answer = expectation.Invoke(dialog);
    return answer == real_modal_loop::kShowForReal ? wxID_NONE : answer;
}

// Answers every dialog of the flow as the holder would: types the PINs into the keyboard
// dialogs, lets the pinpad dialogs run (the keypad thread types), declines another try,
// and notes each box.
class SweepHolder : public wxModalDialogHook
{
public:
    SweepHolder(const SweepFlow& flow) : m_flow(flow) { Register(); }
    ~SweepHolder() override { Unregister(); }

    const std::vector<Box>& Boxes() const { return m_boxes; }
    int KeyboardDialogs() const { return m_keyboardDialogs; }

protected:
    int Enter(wxDialog* dialog) override
    {
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
            m_boxes.push_back({box->GetCaption().utf8_string(), box->GetMessage().utf8_string()});
            return (box->GetMessageDialogStyle() & wxYES_NO) ? wxID_NO : wxID_OK;
        }
        const pin_flow::Operation operation = m_flow.action == Action::Unblock
                                                  ? pin_flow::Operation::Unblock
                                                  : pin_flow::Operation::Change;
        if (dynamic_cast<MyChangePinDlg*>(dialog) || dynamic_cast<MyUnblockPinDlg*>(dialog)) {
            ++m_keyboardDialogs;
            return RunForReal(
                *pin_flow::TypeAndConfirm(operation, m_flow.LoginSecret(), m_flow.NewPin()),
                dialog);
        }
        if (dynamic_cast<MyChangePinPadDlg*>(dialog)) {
            return RunForReal(RunModal<MyChangePinPadDlg>().WatchdogAfter(TimeLimit(kCaseBound)),
                              dialog);
        }
        if (dynamic_cast<MyUnblockPinPadDlg*>(dialog)) {
            return RunForReal(RunModal<MyUnblockPinPadDlg>().WatchdogAfter(TimeLimit(kCaseBound)),
                              dialog);
        }
        ADD_FAILURE() << "a dialog the holder cannot answer: \"" << dialog->GetTitle().utf8_string()
                      << "\"";
        return wxID_CANCEL;
    }

    void Exit(wxDialog* dialog) override { real_modal_loop::Finished(dialog); }

private:
    const SweepFlow& m_flow;
    std::vector<Box> m_boxes;
    int m_keyboardDialogs = 0;
};

bool IsAnswerLostBox(const Box& box)
{
    return box.text.find("may or may not have been") != std::string::npos;
}

bool IsSuccessBox(const Box& box)
{
    return box.caption == "Information" && (box.text.find("successfully") != std::string::npos);
}

// A box whose whole text is the module's return value in a sentence: nothing the holder can
// act on.
bool NamesAReturnValueAlone(const Box& box)
{
    return box.text.find("CKR_") != std::string::npos && box.text.find('\n') == std::string::npos;
}

class PullSweepTest : public PcscBenchTest, public ::testing::WithParamInterface<SweepCase>
{
protected:
    const SweepFlow& Flow() const { return GetParam().flow; }

    bool Following() const { return GetParam().following; }
    // With the watch on, a connect is the watch reading the card put in while Kelvane runs.
    bool WatchConnects() const { return Following() && Flow().action == Action::Connect; }

    std::string PinValue() const { return CardState()[Flow().StateKey() + "_value"]; }

    // Kelvane started with the card in the flow's reader, and connected unless the flow is
    // the connect; an unblock's PIN blocked first, by three wrong PINs through the module.
    // With the watch on, the watch reads the card at the start; the watch's connect starts
    // with the reader empty.
    void Prepare()
    {
        if (Following())
            FollowTheCardReader();
        if (!WatchConnects()) {
            ASSERT_TRUE(RunBench("insert " + std::to_string(Flow().reader)));
        }
        ASSERT_TRUE(StartKelvane());
        if (Following()) {
            ASSERT_TRUE(m_window.Following());
        }
        if (Flow().action == Action::Connect)
            return;
        if (Following()) {
            // The start may have read it already.
            ASSERT_TRUE(
                RunTheMainLoopUntil([this] { return ShowsTheCard(); }, TimeLimit(kWatchBound)))
                << "the watch did not read the card at the start";
        } else {
            m_window.ClickConnect();
        }
        ASSERT_EQ(m_window.ConnectedSlot(), Flow().CardSlot()) << "the card was not read";
        if (Flow().action == Action::Unblock) {
            for (int wrong = 0; wrong < 3; ++wrong)
                pin_flow::TokenAnswerToLogin(m_window.Module(), Flow().PinSlot(), CKU_USER,
                                             Flow().WrongPin());
            ASSERT_EQ(CardState()[Flow().StateKey() + "_tries"], "0") << "the PIN is not blocked";
        }
    }

    // Sets the pull of the case; the watch's connect puts the card in first, as the bench
    // drops a pull at `insert`.
    void SetPull()
    {
        if (WatchConnects()) {
            ASSERT_TRUE(RunBench("insert " + std::to_string(Flow().reader)));
        }
        const SweepCase& c = GetParam();
        ASSERT_TRUE(
            RunBench(std::string(c.way.verb) + " " + std::to_string(c.command) + " " + c.way.when));
    }

    void StartFlow()
    {
        if (WatchConnects()) {
            // The watch reads the card in one turn of the main loop: the window is looked at
            // after the reading, which either showed the card or met the pull.
            RunTheMainLoopUntil([this] { return !PulledLine().empty() || ShowsTheCard(); },
                                TimeLimit(kCaseBound));
            return;
        }
        if (Flow().action == Action::Connect) {
            m_window.ClickConnect();
            return;
        }
        const CertificatePageView page = m_window.Page(
            Flow().pin2 ? CertificatePage::Signature : CertificatePage::Authentication);
        m_window.Click(page.buttons[Flow().action == Action::Change ? 1 : 2]);
    }

    // The command the card acted at, as its journal says; empty when it was never asked for it.
    std::string PulledLine() const
    {
        std::ifstream file(BenchFile("card/pulled"));
        std::string line;
        std::getline(file, line);
        return line;
    }

    // The card journal's lines from this command on.
    Lines CommandsSent(int from) const
    {
        std::ifstream journal(BenchFile("card/apdu.log"));
        Lines sent;
        int number = 0;
        for (std::string line; std::getline(journal, line); ++number)
            if (number >= from)
                sent.push_back(line);
        return sent;
    }

    // Connected to the card in the flow's reader, its holder shown.
    bool ShowsTheCard()
    {
        return m_window.ConnectedSlot() == Flow().CardSlot() &&
               m_window.Page(CertificatePage::Authentication).fields[0]->GetValue() ==
                   wxString::FromUTF8(kGivenName) &&
               m_window.StatusText() ==
                   wxString::FromUTF8("Connected to \"" + ReaderName(Flow().reader) + "\"");
    }

    // Not connected, and nothing of a holder on any page: no field, no validity, no tries.
    bool ShowsNoCard()
    {
        if (m_window.ConnectedSlot() || m_window.StatusText() != "Not connected")
            return false;
        for (CertificatePage page : {CertificatePage::Authentication, CertificatePage::Signature,
                                     CertificatePage::Ciphering}) {
            for (wxTextCtrl* field : m_window.Page(page).fields)
                if (!field->GetValue().empty())
                    return false;
            if (!m_window.ValidityLine(page)->GetLabel().empty() ||
                !m_window.PinStateLine(page)->GetLabel().empty())
                return false;
        }
        return true;
    }

    // The watch's clock runs until the watch has read the card and shows it: a reading of
    // its own, since a window that still shows the card from before it went would pass for
    // one. The reading is in a turn of the main loop, so none starts before this is called.
    bool WatchReadsTheCard()
    {
        MarkLog();
        return RunTheMainLoopUntil(
            [this] {
                const Lines log = NewLogMessages();
                return ShowsTheCard() &&
                       std::find(log.begin(), log.end(), "Reading the content of a smart card") !=
                           log.end();
            },
            TimeLimit(kWatchBound));
    }

    CK_RV LogIn(const std::string& pin)
    {
        return pin_flow::TokenAnswerToLogin(m_window.Module(), Flow().PinSlot(), CKU_USER, pin);
    }

    MainWindowTestAccess m_window;
};

TEST_P(PullSweepTest, TheHolderIsToldTheTruthAndTheCardIsReadAgain)
{
    const SweepCase& c = GetParam();
    const SweepFlow& flow = c.flow;
    ASSERT_NO_FATAL_FAILURE(Prepare());
    const std::string oldPin = PinValue();
    MarkLog();
    ASSERT_NO_FATAL_FAILURE(SetPull());
    const std::string commandsBefore = CardState()["commands"];

    std::vector<Box> boxes;
    const Clock::time_point start = Clock::now();
    {
        std::optional<KeypadTyping> keypad;
        if (flow.reader == kKeypadReader)
            keypad.emplace(BenchFolder(), flow.LoginSecret(), flow.NewPin());
        SweepHolder holder(flow);
        StartFlow();
        boxes = holder.Boxes();
    }
    const auto took = Clock::now() - start;
    EXPECT_LT(took, TimeLimit(kCaseBound))
        << "the case took " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
        << " ms";
    const Lines log = NewLogMessages();
    std::string shown;
    for (const Box& box : boxes)
        shown += "[" + box.caption + "] " + box.text + "\n";
    SCOPED_TRACE("boxes:\n" + shown);

    const std::string pulled = PulledLine();
    const bool fired = !pulled.empty();
    std::cout << "pulled at: "
              << (fired ? pulled.substr(0, 8) + pulled.substr(pulled.find(" -> "))
                        : std::string("nothing"))
              << "\n"
              << shown;
    if (fired) {
        ASSERT_TRUE(RunBench("pulled"));
    } else {
        // The class, instruction and parameters of each command, for the flow's table: where
        // the PINs went. The selection must run each command that carries one, whatever
        // OpenSC's order.
        const Lines sent = CommandsSent(std::stoi(commandsBefore));
        std::cout << "nothing pulled: the flow sent " << sent.size() << " commands:";
        for (std::size_t i = 0; i < sent.size(); ++i) {
            const std::string head =
                sent[i].substr(0, 8) + (sent[i].find(" -> ") > 10 ? "+data" : "");
            std::cout << " " << i << ":" << head;
            EXPECT_TRUE(!CarriesASecret(sent[i]) || flow.Chosen(static_cast<int>(i)))
                << "command " << i << " (" << head
                << ") carries a PIN or PUK, and the selection does not choose it";
        }
        std::cout << "\n";
    }
    const std::string cardPin = PinValue();

    // What the holder was told is true of the card.
    bool toldSuccess = false;
    bool toldLost = false;
    for (const Box& box : boxes) {
        toldSuccess = toldSuccess || IsSuccessBox(box);
        toldLost = toldLost || IsAnswerLostBox(box);
        if (fired) {
            EXPECT_FALSE(NamesAReturnValueAlone(box) && !flow.RefusedAnyway(box.text))
                << "a box with a return value and nothing to do: " << box.text;
        }
    }
    if (flow.action != Action::Connect) {
        if (toldSuccess) {
            EXPECT_EQ(cardPin, flow.NewPin()) << "a success box, but the card has the old PIN";
        } else if (!toldLost) {
            EXPECT_EQ(cardPin, oldPin) << "a failure box, but the card took the new PIN";
        }
        if (!fired) {
            EXPECT_EQ(toldSuccess, flow.SucceedsOnTheBench())
                << "the plain run did not end as it does";
        }
    } else if (!fired) {
        EXPECT_EQ(boxes.size(), 0u) << "the plain connect showed boxes";
    }
    // Nothing the holder typed is in the log.
    for (const std::string& line : log)
        for (const std::string& run : DigitRuns(line))
            EXPECT_TRUE(run != oldPin && run != flow.NewPin() && run != kPuk)
                << "a PIN in the log: " << line;
    // The log tells the flow from its start: the change's request comes first, then the box
    // the holder was left with.
    if (flow.action == Action::Change) {
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.front(), "Change of " + flow.PinName() + " requested");
        if (!boxes.empty()) {
            const std::string lastBox = boxes.back().text.substr(0, boxes.back().text.find('\n'));
            EXPECT_NE(std::find(log.begin(), log.end(), lastBox), log.end())
                << "the last box is not in the log: " << lastBox;
        }
    }

    // With the watch on, the window lets go of a card that is gone at the watch's next
    // looks, and says so in the log after what the flow told when it had shown the card; a
    // card still there stays shown.
    if (Following()) {
        SweepHolder holder(flow);
        if (fired) {
            const bool shown = m_window.ConnectedSlot().has_value();
            EXPECT_TRUE(
                RunTheMainLoopUntil([this] { return ShowsNoCard(); }, TimeLimit(kWatchBound)))
                << "the window still shows the card that went";
            const Lines watchLog = NewLogMessages();
            const std::string takenOut =
                "The card was taken out of the reader \"" + ReaderName(flow.reader) + "\"";
            const auto afterTheFlow = watchLog.begin() + static_cast<std::ptrdiff_t>(
                                                             std::min(log.size(), watchLog.size()));
            const auto told = std::find(afterTheFlow, watchLog.end(), takenOut);
            EXPECT_EQ(told != watchLog.end(), shown)
                << (shown ? "the log does not say the card went"
                          : "the log says a card went that the window never showed");
        } else {
            EXPECT_TRUE(ShowsTheCard()) << "the card still in is no longer shown";
        }
        EXPECT_EQ(holder.Boxes().size(), 0u) << "the watch showed: " << holder.Boxes().front().text;
    }

    // The card back: pcscd started again, or the card put in its reader again. A pull that
    // never fired goes with the card's taking out and putting back, as a holder may do.
    if (pulled.find("pcscd killed") != std::string::npos)
        ASSERT_TRUE(RunBench("pcscd start"));
    else
        ASSERT_TRUE(RunBench("insert " + std::to_string(flow.reader)));
    // The watch, or Connect with the watch off, reads it at once and shows its holder, with
    // no box; a connection that stood shows the same card, which is back in the same reader.
    {
        SweepHolder holder(flow);
        if (Following()) {
            EXPECT_TRUE(WatchReadsTheCard()) << "the watch did not read the card put back";
        } else {
            m_window.ChooseTab(0);
            m_window.ClickConnect();
        }
        EXPECT_EQ(holder.Boxes().size(), 0u)
            << "reading the card put back showed: " << holder.Boxes().front().text;
    }
    EXPECT_EQ(m_window.ConnectedSlot(), flow.CardSlot()) << "the card put back was not read";
    EXPECT_EQ(m_window.StatusText().utf8_string(),
              "Connected to \"" + ReaderName(flow.reader) + "\"");
    EXPECT_EQ(m_window.Page(CertificatePage::Authentication).fields[0]->GetValue().utf8_string(),
              kGivenName);
    // The PIN the holder was told of works, tried in the order the box gave.
    if (flow.action == Action::Change) {
        const std::string first = toldSuccess || toldLost ? flow.NewPin() : oldPin;
        const CK_RV rv = LogIn(first);
        if (toldLost && rv == CKR_PIN_INCORRECT)
            EXPECT_EQ(LogIn(oldPin), static_cast<CK_RV>(CKR_OK)) << "neither PIN logs in";
        else
            EXPECT_EQ(rv, static_cast<CK_RV>(CKR_OK)) << "the PIN the holder was told of fails";
    }
    if (flow.action == Action::Unblock) {
        // Unblocked: the new PIN logs in. Not unblocked: the PIN is still blocked, and the
        // holder unblocks again.
        const CK_RV rv = LogIn(flow.NewPin());
        if (toldSuccess || (toldLost && rv == CKR_OK))
            EXPECT_EQ(rv, static_cast<CK_RV>(CKR_OK)) << "the new PIN does not log in";
        else
            EXPECT_EQ(rv, static_cast<CK_RV>(CKR_PIN_LOCKED)) << "the PIN is not blocked";
    }
}

INSTANTIATE_TEST_SUITE_P(Selection, PullSweepTest, ::testing::ValuesIn(SelectedCases()),
                         NameOfCase());
INSTANTIATE_TEST_SUITE_P(Sweep, PullSweepTest, ::testing::ValuesIn(OtherCases()), NameOfCase());

} // namespace
} // namespace pull_sweep
