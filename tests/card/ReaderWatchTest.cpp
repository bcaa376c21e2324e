// The watch's look at the readers without a window: the calls it makes, and what it answers as
// cards are put in, taken out, replaced, added in another reader, and as the preferred reader
// changes. Asserted on its answers, the connection it leaves and the module's journal.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HolderCertificates.h"
#include "SimulatedCard.h"
#include "card/CardConnector.h"
#include "card/CardReadingReport.h"
#include "card/Pkcs11Module.h"
#include "card/ReaderWatch.h"

namespace {

using Calls = std::vector<std::string>;
using Kind = CardConnector::ReaderChange::Kind;

const char kReaderA[] = "Kestrava Duo Reader 00 00";
const char kReaderB[] = "Norvik Desk Reader 01 00";

class IgnoredReport : public CardReadingReport
{
public:
    void ReportError(const wxString&) override {}
    void ReportWarning(const wxString&) override {}
    void ShowHolderCertificate(const CertificateRecord&) override {}
};

std::string ReaderWith(const char* name, const std::string& card)
{
    return "[reader]\nname = " + std::string(name) + "\n" + card;
}

class ReaderWatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sim_reset();
        ASSERT_FALSE(m_card.LoadModule(KELVANE_SIM_MODULE_FILE).has_value());
        ASSERT_EQ(m_card.InitializeModule(), static_cast<CK_RV>(CKR_OK));
    }

    void TearDown() override
    {
        m_module.Close();
        sim_reset();
    }

    // The state loaded and the card in the first reader connected, as a first look then a
    // read leave it; the journal cleared.
    void ConnectedOn(const std::string& state)
    {
        LoadSimState(state);
        ASSERT_EQ(m_card.FollowReaders().kind, Kind::CardPutIn);
        IgnoredReport report;
        ASSERT_TRUE(m_card.ReadCard(sim_reader_first_slot(0), report));
        sim_journal_clear();
    }

    Kind Look() { return m_card.FollowReaders().kind; }

    Pkcs11Module m_module;
    CardConnector m_card{m_module, ""};
};

TEST_F(ReaderWatchTest, ALookListsDrainsAndDescribesTheSlotsAndNeverAsksAToken)
{
    ConnectedOn(ReaderWith(kReaderA, HolderCardText()) + ReaderWith(kReaderB, ""));

    // Between whole looks, a look that finds no event only drains.
    for (int look = 1; look < ReaderWatch::kWholeLookEvery; ++look)
        EXPECT_EQ(Look(), Kind::Nothing);
    EXPECT_EQ(JournalFunctions(), Calls(ReaderWatch::kWholeLookEvery - 1, "C_WaitForSlotEvent"));

    sim_journal_clear();
    EXPECT_EQ(Look(), Kind::Nothing);
    // The count with a null list first, which makes OpenSC open its PC/SC context again.
    EXPECT_EQ(JournalFunctions(),
              (Calls{"C_GetSlotList", "C_GetSlotList", "C_WaitForSlotEvent", "C_GetSlotInfo",
                     "C_GetSlotInfo", "C_GetSlotInfo", "C_GetSlotInfo"}));
    EXPECT_EQ(CallCount("C_GetTokenInfo"), 0);
    EXPECT_EQ(CallCount("C_OpenSession"), 0);
}

TEST_F(ReaderWatchTest, AnEventOrAnAnswerButNoEventBetweenWholeLooksMakesAWholeLook)
{
    ConnectedOn(ReaderWith(kReaderA, HolderCardText()));
    ASSERT_EQ(Look(), Kind::Nothing);

    // A card stack that went away answers the drain with an error: the slots are listed
    // again at once, which is what brings OpenSC's PC/SC context back.
    ASSERT_EQ(sim_force_result("C_WaitForSlotEvent", 1, CKR_DEVICE_ERROR), 0) << sim_last_error();
    sim_journal_clear();
    EXPECT_EQ(Look(), Kind::Nothing);
    EXPECT_EQ(CallCount("C_GetSlotList"), 2);

    // A card taken out raises an event: told at the first look after it.
    ASSERT_EQ(Look(), Kind::Nothing);
    ASSERT_EQ(sim_remove_card(0), 0) << sim_last_error();
    EXPECT_EQ(Look(), Kind::CardTakenOut);
}

TEST_F(ReaderWatchTest, ACardPutInIsToldOnceAndAnEmptyReadersEventsNever)
{
    LoadSimState(ReaderWith(kReaderA, "") + ReaderWith(kReaderB, ""));
    EXPECT_EQ(Look(), Kind::Nothing);

    // In and out of the second reader between two looks: nothing to read.
    ASSERT_EQ(sim_insert_card(1, HolderCardText().c_str()), 0) << sim_last_error();
    ASSERT_EQ(sim_remove_card(1), 0) << sim_last_error();
    EXPECT_EQ(Look(), Kind::Nothing);

    ASSERT_EQ(sim_insert_card(0, HolderCardText().c_str()), 0) << sim_last_error();
    EXPECT_EQ(Look(), Kind::CardPutIn);
    // Left unread (a card the window could not read): not told again.
    EXPECT_EQ(Look(), Kind::Nothing);
    EXPECT_FALSE(m_card.Connected());
}

struct LostCase
{
    const char* name;
    // What happens to the connected card in the first reader between two looks.
    void (*change)(CardConnector& card);
    Kind told;
    const char* reader;
};

void PrintTo(const LostCase& c, std::ostream* out)
{
    *out << c.name;
}

class ReaderWatchLostTest : public ReaderWatchTest, public ::testing::WithParamInterface<LostCase>
{
};

TEST_P(ReaderWatchLostTest, TheConnectionIsLetGoAndTheReaderNamed)
{
    const LostCase& c = GetParam();
    ConnectedOn(ReaderWith(kReaderA, HolderCardText()) + ReaderWith(kReaderB, ""));

    c.change(m_card);
    const CardConnector::ReaderChange change = m_card.FollowReaders();

    EXPECT_EQ(change.kind, c.told);
    EXPECT_EQ(change.reader, c.reader);
    EXPECT_FALSE(m_card.Connected());
    EXPECT_EQ(CallCount("C_GetTokenInfo"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ReaderWatchLostTest,
    ::testing::Values(LostCase{"TakenOut", [](CardConnector&) { sim_remove_card(0); },
                               Kind::CardTakenOut, kReaderA},
                      LostCase{"TakenOutAndPutBack",
                               [](CardConnector&) {
                                   sim_remove_card(0);
                                   sim_insert_card(0, HolderCardText().c_str());
                               },
                               Kind::CardReplaced, kReaderA},
                      LostCase{"AnotherReaderPreferred",
                               [](CardConnector& card) { card.SetPreferredReader(kReaderB); },
                               Kind::ConnectionLost, kReaderA}),
    [](const ::testing::TestParamInfo<LostCase>& info) { return std::string(info.param.name); });

TEST_F(ReaderWatchTest, ACardLeftInAnotherReaderIsReadOnceTheConnectedOneIsTakenOut)
{
    ConnectedOn(ReaderWith(kReaderA, HolderCardText()) + ReaderWith(kReaderB, ""));
    m_card.SetPreferredReader(kReaderA);
    ASSERT_EQ(sim_insert_card(1, HolderCardText().c_str()), 0) << sim_last_error();
    // A preferred reader: the second card is none of the watch's business.
    EXPECT_EQ(Look(), Kind::Nothing);

    m_card.SetPreferredReader("");
    ASSERT_EQ(sim_remove_card(0), 0) << sim_last_error();
    EXPECT_EQ(Look(), Kind::CardTakenOut);
    EXPECT_EQ(Look(), Kind::CardPutIn);
}

TEST_F(ReaderWatchTest, ASecondCardIsToldOnceUntilItIsTakenOut)
{
    ConnectedOn(ReaderWith(kReaderA, HolderCardText()) + ReaderWith(kReaderB, ""));

    ASSERT_EQ(sim_insert_card(1, HolderCardText().c_str()), 0) << sim_last_error();
    const CardConnector::ReaderChange second = m_card.FollowReaders();
    EXPECT_EQ(second.kind, Kind::SecondCardPutIn);
    EXPECT_EQ(second.reader, kReaderB);
    EXPECT_EQ(Look(), Kind::Nothing);
    EXPECT_TRUE(m_card.Connected());

    ASSERT_EQ(sim_remove_card(1), 0) << sim_last_error();
    EXPECT_EQ(Look(), Kind::Nothing);
    ASSERT_EQ(sim_insert_card(1, HolderCardText().c_str()), 0) << sim_last_error();
    EXPECT_EQ(Look(), Kind::SecondCardPutIn);
}

TEST_F(ReaderWatchTest, AListingThatFailsIsToldAndLeavesTheConnection)
{
    ConnectedOn(ReaderWith(kReaderA, HolderCardText()));
    ASSERT_EQ(sim_force_result("C_WaitForSlotEvent", 1, CKR_DEVICE_ERROR), 0) << sim_last_error();
    ASSERT_EQ(sim_force_result("C_GetSlotList", 1, CKR_GENERAL_ERROR), 0) << sim_last_error();

    const CardConnector::ReaderChange change = m_card.FollowReaders();

    EXPECT_EQ(change.kind, Kind::ReadersUnreadable);
    EXPECT_EQ(change.rv, static_cast<CK_RV>(CKR_GENERAL_ERROR));
    EXPECT_TRUE(m_card.Connected());
}

TEST_F(ReaderWatchTest, EventsTheWatchDrainedStillReachTheConnectionCheck)
{
    ConnectedOn(ReaderWith(kReaderA, HolderCardText()));
    // The listing fails after the drain: the look tells nothing of the card it saw go and
    // come back, and the connection check that follows must still see it.
    ASSERT_EQ(sim_remove_card(0), 0) << sim_last_error();
    ASSERT_EQ(sim_insert_card(0, HolderCardText().c_str()), 0) << sim_last_error();
    ASSERT_EQ(sim_force_result("C_GetSlotList", 2, CKR_GENERAL_ERROR), 0) << sim_last_error();
    ASSERT_EQ(Look(), Kind::ReadersUnreadable);

    EXPECT_TRUE(m_card.DropStaleConnection());
}

} // namespace
