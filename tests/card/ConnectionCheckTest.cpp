// Whether a connection still stands: the slot events drained each time, a card taken out and
// put back, another reader's events, the token gone and the preferred reader changed.

#include <string>

#include "CardLayerFixture.h"
#include "HolderCertificates.h"
#include "card/ConnectionCheck.h"
#include "card/ReaderWatch.h"

namespace {

const char kReaderA[] = "Kestrava Duo Reader 00 00";
const char kReaderB[] = "Norvik Desk Reader 01 00";

// Numbered as the run numbers every state (KELVANE_SIM_SLOT_IDS), unless the module lines
// given say otherwise.
std::string TwoReadersWithCards(const std::string& moduleLines = "")
{
    return "[module]\n" + moduleLines + "[reader]\nname = " + std::string(kReaderA) + "\n" +
           HolderCardText() + "[reader]\nname = " + kReaderB + "\n" + HolderCardText();
}

class ConnectionCheckTest : public CardLayerTest
{
protected:
    void SetUp() override
    {
        CardLayerTest::SetUp();
        Load(TwoReadersWithCards());
    }

    void Load(const std::string& state)
    {
        LoadState(state);
        // Whatever loading the state queued is seen once, as the program's first look does.
        ConnectionStands(m_module, m_watch, std::nullopt, "");
        sim_journal_clear();
    }

    CK_SLOT_ID CardSlot(int reader) const { return sim_reader_first_slot(reader); }

    ReaderWatch m_watch;

    void ExpectTakenOutAndPutBackNotToStand()
    {
        ASSERT_EQ(sim_remove_card(0), 0) << sim_last_error();
        ASSERT_EQ(sim_insert_card(0, HolderCardText().c_str()), 0) << sim_last_error();

        EXPECT_FALSE(ConnectionStands(m_module, m_watch, CardSlot(0), ""));
        // The events were drained: the card now in the reader stands at the next look.
        EXPECT_TRUE(ConnectionStands(m_module, m_watch, CardSlot(0), ""));
    }
};

TEST_F(ConnectionCheckTest, ACardLeftInPlaceStands)
{
    EXPECT_TRUE(ConnectionStands(m_module, m_watch, CardSlot(0), ""));
    EXPECT_TRUE(ConnectionStands(m_module, m_watch, CardSlot(0), kReaderA));
}

TEST_F(ConnectionCheckTest, ACardTakenOutAndPutBackDoesNotStand)
{
    ExpectTakenOutAndPutBackNotToStand();
}

// Slot 0 is a slot like the others, not the absence of one. The state puts the card there
// whatever the run's numbering, so the run on other ids leaves out the tests named for it.
TEST_F(ConnectionCheckTest, ACardInSlotZeroTakenOutAndPutBackDoesNotStand)
{
    Load(TwoReadersWithCards("first_slot_id = 0\n"));
    ASSERT_EQ(CardSlot(0), 0u);

    EXPECT_TRUE(ConnectionStands(m_module, m_watch, CardSlot(0), ""));
    ExpectTakenOutAndPutBackNotToStand();
}

TEST_F(ConnectionCheckTest, AnotherReadersCardComingAndGoingLeavesTheConnection)
{
    ASSERT_EQ(sim_remove_card(1), 0) << sim_last_error();

    EXPECT_TRUE(ConnectionStands(m_module, m_watch, CardSlot(0), ""));
}

TEST_F(ConnectionCheckTest, ACardOnAnotherReaderThanThePreferredDoesNotStand)
{
    EXPECT_FALSE(ConnectionStands(m_module, m_watch, CardSlot(0), kReaderB));
    EXPECT_TRUE(IsOnReader(m_module, CardSlot(1), kReaderB));
    EXPECT_FALSE(IsOnReader(m_module, CardSlot(0), kReaderB));
}

TEST_F(ConnectionCheckTest, WithoutAConnectionTheEventsAreStillDrained)
{
    ASSERT_EQ(sim_remove_card(1), 0) << sim_last_error();

    EXPECT_FALSE(ConnectionStands(m_module, m_watch, std::nullopt, ""));

    // One event for each of the reader's two slots, then the module's "no event".
    EXPECT_EQ(Calls(), (std::vector<std::string>{"C_GetSlotList", "C_WaitForSlotEvent",
                                                 "C_WaitForSlotEvent", "C_WaitForSlotEvent"}));
}

TEST_F(ConnectionCheckTest, ATokenGoneWithoutAnEventDoesNotStand)
{
    Load(TwoReadersWithCards("slot_events = unsupported\n"));
    ASSERT_TRUE(ConnectionStands(m_module, m_watch, CardSlot(0), ""));

    ASSERT_EQ(sim_remove_card(0), 0) << sim_last_error();

    EXPECT_FALSE(ConnectionStands(m_module, m_watch, CardSlot(0), ""));
    EXPECT_TRUE(ConnectionStands(m_module, m_watch, CardSlot(1), ""));
}

} // namespace
