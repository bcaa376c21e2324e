// A module that never says stop: the slot-event drain and the certificate search end at
// their bounds, and the card is read as far as the module's answers allow.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HolderCertificates.h"
#include "KelvaneAppTest.h"
#include "MainWindowAccess.h"
#include "card/ModuleLoopBounds.h"

namespace {

const char kReader[] = "Kestrava Duo Reader 00 00";

class ModuleLoopBoundsTest : public KelvaneAppTest
{
protected:
    void SetUp() override
    {
        KelvaneAppTest::SetUp();
        LoadSimState(ReaderStateText(kReader, HolderCardText()));
        ASSERT_TRUE(StartKelvane());
        MarkLog();
    }

    MainWindowTestAccess WindowAccess() { return MainWindowTestAccess(Window()); }

    // A click on Connect looks at the connection twice: for the button, and again for the
    // change to the card page that follows a successful connect.
    static int DrainedByOneConnect() { return 2 * static_cast<int>(kMaxSlotEventsDrained); }

    bool Logged(const std::string& line) const
    {
        const auto lines = NewLogMessages();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

TEST_F(ModuleLoopBoundsTest, EndlessSlotEventsElsewhereStopAtTheBoundAndTheCardIsRead)
{
    // A slot well past the card's holds no card: the events concern no connection.
    ASSERT_EQ(sim_set_endless(sim_reader_first_slot(0) + 8, 0), 0);

    WindowAccess().ClickConnect();

    EXPECT_EQ(CallCount("C_WaitForSlotEvent"), DrainedByOneConnect());
    EXPECT_EQ(WindowAccess().ConnectedSlot(), sim_reader_first_slot(0));
    EXPECT_EQ(WindowAccess().StatusText(), wxString("Connected to \"") + kReader + "\"");
}

TEST_F(ModuleLoopBoundsTest, EndlessSlotEventsOnTheConnectedSlotDropItOnceAndReadAfresh)
{
    WindowAccess().ClickConnect();
    ASSERT_EQ(WindowAccess().ConnectedSlot(), sim_reader_first_slot(0));
    WindowAccess().ChooseTab(0);
    sim_journal_clear();
    MarkLog();
    ASSERT_EQ(sim_set_endless(sim_reader_first_slot(0), 0), 0);

    WindowAccess().ClickConnect();

    EXPECT_EQ(CallCount("C_WaitForSlotEvent"), DrainedByOneConnect());
    EXPECT_TRUE(Logged("Reading the content of a smart card"));
    EXPECT_EQ(WindowAccess().ConnectedSlot(), sim_reader_first_slot(0));
}

TEST_F(ModuleLoopBoundsTest, EndlessSearchStopsAtTheBoundOnEachSlot)
{
    ASSERT_EQ(sim_set_endless(0, 1), 0);

    WindowAccess().ClickConnect();

    // Every C_FindObjects call gave a handle, so exactly the bound of them were made per
    // slot, and each search was still finished.
    EXPECT_EQ(CallCount("C_FindObjects"), 2 * static_cast<int>(kMaxCertificateObjects));
    EXPECT_EQ(CallCount("C_FindObjectsFinal"), 2);
    const std::string count = std::to_string(kMaxCertificateObjects);
    EXPECT_TRUE(
        Logged("Parsing " + count + " certificates found on authentication/ciphering slot."));
    EXPECT_TRUE(Logged("Parsing " + count + " certificates found on signature slot."));
    EXPECT_EQ(WindowAccess().ConnectedSlot(), sim_reader_first_slot(0));
    EXPECT_EQ(WindowAccess().StatusText(), wxString("Connected to \"") + kReader + "\"");
}

} // namespace
