// The cursor over the main window while the holder connects and while a PIN operation runs:
// the busy one while the module works for the main thread, the normal one at every dialog and
// box (the holder is asked to act), and the normal one once the flow is over. The cursor is
// looked at from inside each module call, which the simulated middleware reports to the test
// as it enters, and from each dialog and box as it shows. One timeline per flow: what the
// holder meets, in order, and the cursor at that moment. Each PIN operation ends with the
// window's look at the PIN's token for its tries line.

#include <algorithm>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <wx/utils.h>

#include "CaseName.h"
#include "HolderCertificates.h"
#include "MainWindowAccess.h"
#include "PinFlowFixture.h"
#include "gui/MyKelvaneFrame.h"

namespace pin_flow {
namespace {

using Lines = std::vector<std::string>;

// True when the main window shows the toolkit's busy cursor.
bool BusyCursorShown()
{
    GdkWindow* window = gtk_widget_get_window(CurrentMainWindow()->GetHandle());
    GdkCursor* cursor = window ? gdk_window_get_cursor(window) : nullptr;
    return cursor && gdk_cursor_get_cursor_type(cursor) == GDK_WATCH;
}

// What the holder meets during one operation: each module call and each dialog or box, with
// the cursor over the main window at that moment ("C_Login: busy", "box: normal"). A call the
// pinpad worker makes is noted without a cursor: the toolkit belongs to the main thread.
class CursorTimeline
{
public:
    CursorTimeline() : m_mainThread(sim_current_thread_id())
    {
        sim_observe_calls(&CursorTimeline::OnCall, this);
    }
    ~CursorTimeline() { sim_observe_calls(nullptr, nullptr); }
    CursorTimeline(const CursorTimeline&) = delete;
    CursorTimeline& operator=(const CursorTimeline&) = delete;

    void Look(const std::string& what)
    {
        const bool shown = BusyCursorShown();
        EXPECT_EQ(wxIsBusy(), shown)
            << "the toolkit's busy state and the cursor differ at " << what;
        Add(what + (shown ? ": busy" : ": normal"));
    }
    std::function<void()> Looking(const std::string& what)
    {
        return [this, what] { Look(what); };
    }

    Lines Seen() const
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        return m_seen;
    }

private:
    static void OnCall(const char* function, void* context)
    {
        auto* self = static_cast<CursorTimeline*>(context);
        if (sim_current_thread_id() != self->m_mainThread)
            self->Add(std::string(function) + " on the worker");
        else
            self->Look(function);
    }

    void Add(const std::string& line)
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_seen.push_back(line);
    }

    const unsigned long m_mainThread;
    mutable std::mutex m_lock;
    Lines m_seen;
};

struct CursorCase
{
    const char* name;
    Operation operation;
    bool isPin2;
    bool pinpad;
    // Sets the card up, and gives the dialogs and boxes of the operation, each looking at the
    // cursor through the timeline.
    std::vector<Expectation> (*dialogs)(CursorTimeline& timeline, CK_SLOT_ID pinSlot);
    Lines seen;
};

void PrintTo(const CursorCase& c, std::ostream* out)
{
    *out << c.name;
}

class BusyCursorTest : public PinFlowTest, public ::testing::WithParamInterface<CursorCase>
{
};

TEST_P(BusyCursorTest, BusyWhileTheModuleWorksNormalWhereTheHolderActsAndAfter)
{
    const CursorCase& c = GetParam();
    Connect(c.pinpad);
    ASSERT_FALSE(wxIsBusy());
    std::vector<Expectation> dialogs;
    Lines seen;
    {
        CursorTimeline timeline;
        dialogs = c.dialogs(timeline, PinSlot(c.isPin2));
        WithDialogs([&] { Start(c.operation, c.isPin2); }, dialogs);
        timeline.Look("after");
        seen = timeline.Seen();
    }
    sim_release_keypad(kReader);

    EXPECT_EQ(seen, c.seen);
    EXPECT_FALSE(wxIsBusy()) << "the busy cursor was not ended";
}

std::vector<Expectation> KeyboardChangeDone(CursorTimeline& timeline, CK_SLOT_ID)
{
    return {
        TypeAndConfirm(Operation::Change, kPin1, "4321", nullptr, timeline.Looking("dialog")),
        Expect(ExpectInformation("PIN1 has been changed successfully", timeline.Looking("box")))};
}

std::vector<Expectation> KeyboardChangeWrongPinThenNo(CursorTimeline& timeline, CK_SLOT_ID)
{
    return {
        TypeAndConfirm(Operation::Change, "999999", "654321", nullptr, timeline.Looking("dialog")),
        ExpectRetryQuestion("The current PIN2 your entered is incorrect.\nDo you want to retry?",
                            wxID_NO, timeline.Looking("question"))};
}

std::vector<Expectation> BlockedPin(CursorTimeline& timeline, CK_SLOT_ID pinSlot)
{
    EXPECT_EQ(sim_force_token_flag_bits(pinSlot, CKF_USER_PIN_LOCKED, 0), 0) << sim_last_error();
    return {Expect(ExpectError("PIN1 of the card is blocked", timeline.Looking("box")))};
}

std::vector<Expectation> KeyboardUnblockSessionRefused(CursorTimeline& timeline, CK_SLOT_ID)
{
    EXPECT_EQ(sim_force_result("C_OpenSession", 1, CKR_DEVICE_REMOVED), 0) << sim_last_error();
    return {
        TypeAndConfirm(Operation::Unblock, kPuk, "4321", nullptr, timeline.Looking("dialog")),
        Expect(ExpectError(
            "Error \"CKR_DEVICE_REMOVED\" occured while opening a session on the smart card\nThe "
            "card could not be reached; it may have been taken out. PIN1 was left as it was. Put "
            "the card in the reader, press \"Connect to a card reader\" and try again.",
            timeline.Looking("box")))};
}

std::vector<Expectation> PinPadChangeDone(CursorTimeline& timeline, CK_SLOT_ID)
{
    EXPECT_EQ(sim_queue_keypad(kReader, SIM_KEYPAD_DIGITS, kPin1, "4321"), 0) << sim_last_error();
    EXPECT_EQ(sim_hold_keypad(kReader), 0) << sim_last_error();
    return {
        OnReaderKeypad(Operation::Change, nullptr, timeline.Looking("pinpad dialog")),
        Expect(ExpectInformation("PIN1 has been changed successfully", timeline.Looking("box")))};
}

// The reader cannot unblock: the warning, then the keyboard.
std::vector<Expectation> PinPadUnblockFallingBack(CursorTimeline& timeline, CK_SLOT_ID)
{
    EXPECT_EQ(sim_queue_keypad(kReader, SIM_KEYPAD_NOT_SUPPORTED, nullptr, nullptr), 0);
    return {
        PinPadEndingAtOnce(Operation::Unblock),
        Expect(ExpectWarning("Your PinPAD doesn't support PIN modification",
                             timeline.Looking("warning"))),
        TypeAndConfirm(Operation::Unblock, kPuk, "4321", nullptr, timeline.Looking("dialog")),
        Expect(ExpectInformation("PIN1 has been unblocked successfully", timeline.Looking("box")))};
}

INSTANTIATE_TEST_SUITE_P(
    PinOperations, BusyCursorTest,
    ::testing::Values(
        CursorCase{"KeyboardChange",
                   Operation::Change,
                   false,
                   false,
                   KeyboardChangeDone,
                   {"C_GetTokenInfo: busy", "dialog: normal", "C_OpenSession: busy",
                    "C_Login: busy", "C_SetPIN: busy", "box: normal", "C_Logout: busy",
                    "C_CloseSession: busy", "C_GetTokenInfo: busy", "after: normal"}},
        // PIN2's slot is first checked to be on the card's reader.
        CursorCase{"KeyboardChangeWrongPinThenNo",
                   Operation::Change,
                   true,
                   false,
                   KeyboardChangeWrongPinThenNo,
                   {"C_GetSlotInfo: busy", "C_GetSlotInfo: busy", "C_GetTokenInfo: busy",
                    "dialog: normal", "C_OpenSession: busy", "C_Login: busy", "question: normal",
                    "C_CloseSession: busy", "C_GetTokenInfo: busy", "after: normal"}},
        CursorCase{
            "BlockedPin",
            Operation::Change,
            false,
            false,
            BlockedPin,
            {"C_GetTokenInfo: busy", "box: normal", "C_GetTokenInfo: busy", "after: normal"}},
        CursorCase{"KeyboardUnblockSessionRefused",
                   Operation::Unblock,
                   false,
                   false,
                   KeyboardUnblockSessionRefused,
                   {"C_GetTokenInfo: busy", "dialog: normal", "C_OpenSession: busy", "box: normal",
                    "C_GetTokenInfo: busy", "after: normal"}},
        // The session around the keypad entry is opened and closed with the normal cursor:
        // the holder is at the reader.
        CursorCase{"PinPadChange",
                   Operation::Change,
                   false,
                   true,
                   PinPadChangeDone,
                   {"C_GetTokenInfo: busy", "C_OpenSession: normal", "C_SetPIN on the worker",
                    "pinpad dialog: normal", "C_CloseSession: normal", "box: normal",
                    "C_GetTokenInfo: busy", "after: normal"}},
        CursorCase{"PinPadUnblockFallingBackToTheKeyboard",
                   Operation::Unblock,
                   false,
                   true,
                   PinPadUnblockFallingBack,
                   {"C_GetTokenInfo: busy", "C_OpenSession: normal", "C_Login on the worker",
                    "C_CloseSession: normal", "warning: normal", "dialog: normal",
                    "C_OpenSession: busy", "C_Login: busy", "C_InitPIN: busy", "box: normal",
                    "C_Logout: busy", "C_CloseSession: busy", "C_GetTokenInfo: busy",
                    "after: normal"}}),
    NameOfCase());

// Connecting: every module call shows the busy cursor, the box that says there is no card
// the normal one.
struct ConnectCase
{
    const char* name;
    bool card;
};

void PrintTo(const ConnectCase& c, std::ostream* out)
{
    *out << c.name;
}

class ConnectBusyCursorTest : public PinFlowTest, public ::testing::WithParamInterface<ConnectCase>
{
};

TEST_P(ConnectBusyCursorTest, BusyWhileTheModuleWorksNormalAtTheBoxAndAfter)
{
    const ConnectCase& c = GetParam();
    LoadSimState(ReaderStateText(kReaderName, c.card ? HolderCardText() : ""));
    ASSERT_TRUE(StartKelvane());
    Lines seen;
    {
        CursorTimeline timeline;
        std::vector<Expectation> boxes;
        if (!c.card)
            boxes.push_back(Expect(
                ExpectWarning("No smart card detected on your machine", timeline.Looking("box"))));
        WithDialogs([] { MainWindowTestAccess().ClickConnect(); }, boxes);
        timeline.Look("after");
        seen = timeline.Seen();
    }

    ASSERT_GT(seen.size(), 2u);
    Lines expected;
    for (const std::string& line : seen)
        expected.push_back(line.rfind("C_", 0) == 0 ? line.substr(0, line.find(':')) + ": busy"
                                                    : line.substr(0, line.find(':')) + ": normal");
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(seen.back(), "after: normal");
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "box: normal"), c.card ? 0 : 1);
    EXPECT_FALSE(wxIsBusy()) << "the busy cursor was not ended";
}

INSTANTIATE_TEST_SUITE_P(Connect, ConnectBusyCursorTest,
                         ::testing::Values(ConnectCase{"WithACard", true},
                                           ConnectCase{"WithoutACard", false}),
                         NameOfCase());

} // namespace
} // namespace pin_flow
