// Which card is read, and when: the connection that still stands, a card taken out and put
// back, several cards, the preferred reader, and a tab chosen without a card.

#include <algorithm>
#include <string>
#include <vector>

#include <ostream>

#include <gtest/gtest.h>

#include "DialogTesting.h"
#include "HolderCertificates.h"
#include "KelvaneAppTest.h"
#include "MainWindowAccess.h"
#include "gui/MyKelvaneFrame.h"

namespace {

const char kReaderA[] = "Kestrava Duo Reader 00 00";
const char kReaderB[] = "Norvik Desk Reader 01 00";
const std::string kReadingLine = "Reading the content of a smart card";

int Count(const std::vector<std::string>& lines, const std::string& line)
{
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

class CardDiscoveryTest : public KelvaneAppTest
{
protected:
    void Start(const std::string& state)
    {
        LoadSimState(state);
        ASSERT_TRUE(StartKelvane());
        MarkLog();
    }

    MainWindowTestAccess WindowAccess() { return MainWindowTestAccess(Window()); }
};

TEST_F(CardDiscoveryTest, ConnectingTwiceReadsTheCardOnce)
{
    Start(ReaderStateText(kReaderA, HolderCardText()));

    WindowAccess().ClickConnect();
    ASSERT_EQ(WindowAccess().MainNotebook()->GetSelection(), 1);
    WindowAccess().ChooseTab(0);
    WindowAccess().ClickConnect();

    EXPECT_EQ(Count(NewLogMessages(), kReadingLine), 1);
    EXPECT_EQ(WindowAccess().MainNotebook()->GetSelection(), 1);
    EXPECT_EQ(WindowAccess().ConnectedSlot(), 1u);
}

TEST_F(CardDiscoveryTest, ChoosingTheTabReadsTheCardLikeTheButton)
{
    Start(ReaderStateText(kReaderA, HolderCardText()));

    WindowAccess().ChooseTab(1);

    EXPECT_EQ(WindowAccess().MainNotebook()->GetSelection(), 1);
    EXPECT_EQ(Count(NewLogMessages(), kReadingLine), 1);
    EXPECT_EQ(WindowAccess().StatusText(), wxString("Connected to \"") + kReaderA + "\"");
}

TEST_F(CardDiscoveryTest, ACardTakenOutAndPutBackIsReadAfresh)
{
    Start(ReaderStateText(kReaderA, HolderCardText()));
    WindowAccess().ClickConnect();
    WindowAccess().ChooseTab(0);

    ASSERT_EQ(sim_remove_card(0), 0) << sim_last_error();
    ASSERT_EQ(sim_insert_card(0, HolderCardText().c_str()), 0) << sim_last_error();
    WindowAccess().ClickConnect();

    EXPECT_EQ(Count(NewLogMessages(), kReadingLine), 2);
    EXPECT_EQ(WindowAccess().ConnectedSlot(), 1u);
    EXPECT_EQ(WindowAccess().MainNotebook()->GetSelection(), 1);
}

TEST_F(CardDiscoveryTest, ACardTakenOutLeavesTheWindowNotConnected)
{
    Start(ReaderStateText(kReaderA, HolderCardText()));
    WindowAccess().ClickConnect();
    WindowAccess().ChooseTab(0);
    ASSERT_EQ(sim_remove_card(0), 0) << sim_last_error();

    wxTEST_DIALOG(WindowAccess().ChooseTab(1),
                  ExpectWarning("No smart card detected on your machine"));

    EXPECT_EQ(WindowAccess().MainNotebook()->GetSelection(), 0);
    EXPECT_EQ(WindowAccess().ConnectedSlot(), 0u);
    EXPECT_EQ(WindowAccess().StatusText(), "Not connected");
    EXPECT_EQ(WindowAccess().Page(CertificatePage::Authentication).fields[0]->GetValue(), "");
    EXPECT_EQ(NewLogMessages().back(), "No smart card detected on your machine");
}

TEST_F(CardDiscoveryTest, ChoosingTheTabWithoutACardIsRefused)
{
    Start(ReaderStateText(kReaderA, ""));

    wxTEST_DIALOG(
        WindowAccess().ChooseTab(1), ExpectWarning("No smart card detected on your machine", [&] {
            EXPECT_EQ(Count(NewLogMessages(), "No smart card detected on your machine"), 0);
        }));

    EXPECT_EQ(WindowAccess().MainNotebook()->GetSelection(), 0);
    EXPECT_EQ(NewLogMessages().back(), "No smart card detected on your machine");
}

TEST_F(CardDiscoveryTest, TwoCardsWithoutAPreferredReaderAreRefused)
{
    Start(ReaderStateText(kReaderA, HolderCardText()) +
          ReaderStateText(kReaderB, HolderCardText()));
    const std::string logLine = "Too many cards found on the system. Stopping the reading process";

    wxTEST_DIALOG(WindowAccess().ClickConnect(),
                  ExpectWarning("There are several cards inserted.\nEither leave only one card or "
                                "choose the reader to use from the \"Settings\" menu",
                                [&] { EXPECT_EQ(Count(NewLogMessages(), logLine), 0); }));

    EXPECT_EQ(NewLogMessages().back(), logLine);
    EXPECT_EQ(WindowAccess().MainNotebook()->GetSelection(), 0);
    EXPECT_EQ(WindowAccess().ConnectedSlot(), 0u);
    EXPECT_EQ(CallCount("C_OpenSession"), 0);
}

TEST_F(CardDiscoveryTest, ThePreferredReaderChoosesAmongSeveralCards)
{
    WriteSettingsFile(std::string("PreferedReader=") + kReaderB + "\n");
    Start(ReaderStateText(kReaderA, HolderCardText()) +
          ReaderStateText(kReaderB, HolderCardText()));

    WindowAccess().ClickConnect();

    EXPECT_EQ(WindowAccess().ConnectedSlot(), 3u);
    EXPECT_EQ(WindowAccess().StatusText(), wxString("Connected to \"") + kReaderB + "\"");
}

TEST_F(CardDiscoveryTest, ACardInAnotherReaderThanThePreferredOneIsNotRead)
{
    WriteSettingsFile(std::string("PreferedReader=") + kReaderB + "\n");
    Start(ReaderStateText(kReaderA, HolderCardText()) + ReaderStateText(kReaderB, ""));
    const std::string logLine =
        std::string("No card has been found on the prefered reader \"") + kReaderB + "\"";

    wxTEST_DIALOG(WindowAccess().ClickConnect(),
                  ExpectWarning(wxString("No card has been found on the selected reader \"") +
                                    kReaderB +
                                    "\".\nPlease insert a card or change your favorite reader "
                                    "in the \"Setting\" menu.",
                                [&] { EXPECT_EQ(Count(NewLogMessages(), logLine), 0); }));

    EXPECT_EQ(NewLogMessages().back(), logLine);
    EXPECT_EQ(WindowAccess().ConnectedSlot(), 0u);
}

TEST_F(CardDiscoveryTest, AReaderDescribedByBlanksHasAnEmptyName)
{
    Start(ReaderStateText("", HolderCardText()));

    WindowAccess().ClickConnect();

    EXPECT_EQ(Count(NewLogMessages(), "Reading content of the card on reader \"\""), 1);
    EXPECT_EQ(WindowAccess().StatusText(), "Connected to \"\"");
}

struct SlotListFailure
{
    unsigned long nthSlotListCall; // counted from the connect
};

void PrintTo(const SlotListFailure& c, std::ostream* out)
{
    *out << "slot list call " << c.nthSlotListCall;
}

class SlotListFailureTest : public CardDiscoveryTest,
                            public ::testing::WithParamInterface<SlotListFailure>
{
};

TEST_P(SlotListFailureTest, IsShownThenLoggedAndNothingIsRead)
{
    Start(ReaderStateText(kReaderA, HolderCardText()));
    // Before the slots with a card are listed, initialisation and the event poll list all.
    sim_force_result("C_GetSlotList", GetParam().nthSlotListCall, CKR_DEVICE_ERROR);
    const std::string logLine =
        "Error \"CKR_DEVICE_ERROR\" occured while looking for inserted smart cards.";

    wxTEST_DIALOG(WindowAccess().ClickConnect(),
                  ExpectError(logLine, [&] { EXPECT_EQ(Count(NewLogMessages(), logLine), 0); }));

    EXPECT_EQ(NewLogMessages().back(), logLine);
    EXPECT_EQ(WindowAccess().MainNotebook()->GetSelection(), 0);
    EXPECT_EQ(CallCount("C_OpenSession"), 0);
}

INSTANTIATE_TEST_SUITE_P(CountThenList, SlotListFailureTest,
                         ::testing::Values(SlotListFailure{3}, SlotListFailure{4}));

} // namespace
