// Which card is read, and when: the connection that still stands, a card taken out and put
// back, several cards, the preferred reader, and a tab chosen without a card.

#include <algorithm>
#include <string>
#include <vector>

#include <ostream>

#include <gtest/gtest.h>

#include "CaseName.h"
#include "DialogTesting.h"
#include "HolderCertificates.h"
#include "KelvaneAppTest.h"
#include "MainWindowAccess.h"
#include "gui/MyKelvaneFrame.h"

namespace {

// The two readers must have different names, because the connected reader is recognised in the
// status text by name and the preferred reader is chosen by it.
const char kReaderA[] = "Kestrava Duo Reader 00 00";
const char kReaderB[] = "Norvik Desk Reader 01 00";
// A reading writes this line once, so counting it tells a fresh reading (one more) from a
// connection that was kept (none).
const std::string kReadingLine = "Reading the content of a smart card";

// Compares whole lines: a longer message that merely contains the text does not count, so expected
// lines must be given in full.
int Count(const std::vector<std::string>& lines, const std::string& line)
{
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

class CardDiscoveryTest : public KelvaneAppTest
{
protected:
    // The simulated readers are set up before the program starts, and the log is marked last, so
    // NewLogMessages() then holds only what the test's own steps write. A test that needs a
    // settings file writes it before calling this.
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
    // Going back to the first tab makes the last check mean something: the selection can be 1
    // again only if the second connect switches the tab itself.
    WindowAccess().ChooseTab(0);
    WindowAccess().ClickConnect();

    // Two connects but one reading: the second found the connection still standing and only showed
    // the tab. A count of 2 would mean that the card was read again.
    EXPECT_EQ(Count(NewLogMessages(), kReadingLine), 1);
    EXPECT_EQ(WindowAccess().MainNotebook()->GetSelection(), 1);
    EXPECT_EQ(WindowAccess().ConnectedSlot(), sim_reader_first_slot(0));
}

TEST_F(CardDiscoveryTest, ChoosingTheTabReadsTheCardLikeTheButton)
{
    Start(ReaderStateText(kReaderA, HolderCardText()));

    // No connect comes before this, so choosing the tab has to start the reading by itself.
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

    // The simulator's calls return 0 on success; otherwise sim_last_error() puts the reason into
    // the test's failure message.
    ASSERT_EQ(sim_remove_card(0), 0) << sim_last_error();
    // The same card goes back into the same reader. Nothing about the slot or the content differs
    // from before, so only the removal and insertion can cause the second reading.
    ASSERT_EQ(sim_insert_card(0, HolderCardText().c_str()), 0) << sim_last_error();
    WindowAccess().ClickConnect();

    // One reading before the card was taken out and one after it. The log is not marked in
    // between, so both are counted.
    EXPECT_EQ(Count(NewLogMessages(), kReadingLine), 2);
    EXPECT_EQ(WindowAccess().ConnectedSlot(), sim_reader_first_slot(0));
    EXPECT_EQ(WindowAccess().MainNotebook()->GetSelection(), 1);
}

TEST_F(CardDiscoveryTest, ACardTakenOutLeavesTheWindowNotConnected)
{
    Start(ReaderStateText(kReaderA, HolderCardText()));
    WindowAccess().ClickConnect();
    WindowAccess().ChooseTab(0);
    ASSERT_EQ(sim_remove_card(0), 0) << sim_last_error();

    // The tab is chosen while the program still holds a connection from before the removal, so it
    // has to notice that the card has gone instead of showing what it read earlier.
    wxTEST_DIALOG(WindowAccess().ChooseTab(1),
                  ExpectWarning("No smart card detected on your machine"));

    // The choice of tab 1 is undone: a refused connect leaves the user on the first tab.
    EXPECT_EQ(WindowAccess().MainNotebook()->GetSelection(), 0);
    EXPECT_EQ(WindowAccess().ConnectedSlot(), std::nullopt);
    EXPECT_EQ(WindowAccess().StatusText(), "Not connected");
    // The connect above had read the holder's card, so an empty field shows that the old content
    // was cleared and not just hidden behind the other tab.
    EXPECT_EQ(WindowAccess().Page(CertificatePage::Authentication).fields[0]->GetValue(), "");
    EXPECT_EQ(NewLogMessages().back(), "No smart card detected on your machine");
}

TEST_F(CardDiscoveryTest, ThePreferredReaderChoosesAmongSeveralCards)
{
    // The preference is in place before the program starts. Without it two inserted cards are
    // refused, as the "two cards and no preferred reader" case below shows.
    WriteSettingsFile(std::string("PreferedReader=") + kReaderB + "\n");
    Start(ReaderStateText(kReaderA, HolderCardText()) +
          ReaderStateText(kReaderB, HolderCardText()));

    WindowAccess().ClickConnect();

    // Readers are numbered from 0 in the order of their sections in the state text, so reader B,
    // the second section, is number 1.
    EXPECT_EQ(WindowAccess().ConnectedSlot(), sim_reader_first_slot(1));
    EXPECT_EQ(WindowAccess().StatusText(), wxString("Connected to \"") + kReaderB + "\"");
}

TEST_F(CardDiscoveryTest, AReaderDescribedByBlanksHasAnEmptyName)
{
    Start(ReaderStateText("", HolderCardText()));

    WindowAccess().ClickConnect();

    EXPECT_EQ(Count(NewLogMessages(), "Reading content of the card on reader \"\""), 1);
    EXPECT_EQ(WindowAccess().StatusText(), "Connected to \"\"");
}

TEST_F(CardDiscoveryTest, AnEventInAnotherReaderKeepsTheConnection)
{
    Start(ReaderStateText(kReaderA, HolderCardText()) + ReaderStateText(kReaderB, ""));
    WindowAccess().ClickConnect();
    ASSERT_EQ(WindowAccess().ConnectedSlot(), sim_reader_first_slot(0));
    WindowAccess().ChooseTab(0);
    // Marked again after the first connect, so that the count of 0 below speaks of the second
    // connect alone.
    MarkLog();

    // A second card arrives in the other reader: its slots report events, the connected
    // slot does not.
    ASSERT_EQ(sim_insert_card(1, HolderCardText().c_str()), 0) << sim_last_error();
    // Two cards are in by now and no reader is preferred, which a search from the beginning would
    // refuse with a warning. Getting through without a box therefore depends on the standing
    // connection being kept before cards are counted.
    WindowAccess().ClickConnect();

    EXPECT_EQ(Count(NewLogMessages(), kReadingLine), 0);
    EXPECT_EQ(WindowAccess().ConnectedSlot(), sim_reader_first_slot(0));
    EXPECT_EQ(WindowAccess().MainNotebook()->GetSelection(), 1);
}

TEST_F(CardDiscoveryTest, AConnectionThroughThePreferredReaderIsKept)
{
    WriteSettingsFile(std::string("PreferedReader=") + kReaderB + "\n");
    Start(ReaderStateText(kReaderA, HolderCardText()) +
          ReaderStateText(kReaderB, HolderCardText()));
    // Reader A also holds a card, so this connection owes its slot to the preference. The second
    // connect must see that the slot still agrees with that preference and keep it.
    WindowAccess().ClickConnect();
    ASSERT_EQ(WindowAccess().ConnectedSlot(), sim_reader_first_slot(1));
    WindowAccess().ChooseTab(0);
    MarkLog();

    WindowAccess().ClickConnect();

    EXPECT_EQ(Count(NewLogMessages(), kReadingLine), 0);
    EXPECT_EQ(WindowAccess().ConnectedSlot(), sim_reader_first_slot(1));
}

TEST_F(CardDiscoveryTest, AConnectionThroughAnotherThanThePreferredReaderIsDropped)
{
    Start(ReaderStateText(kReaderA, HolderCardText()) + ReaderStateText(kReaderB, ""));
    WindowAccess().ClickConnect();
    ASSERT_EQ(WindowAccess().ConnectedSlot(), sim_reader_first_slot(0));
    WindowAccess().ChooseTab(0);
    // The preference is set only after connecting through reader A. The connection itself is still
    // sound, and the changed preference is what makes it unfit to keep.
    WindowAccess().SetPreferredReader(kReaderB);
    // Gives the preferred reader a card. Otherwise the next connect would end in the refusal that
    // the case of a card in another reader covers, and no new connection could be seen.
    ASSERT_EQ(sim_insert_card(1, HolderCardText().c_str()), 0) << sim_last_error();
    MarkLog();

    WindowAccess().ClickConnect();

    // The log was marked after the first connect, so this one reading is the one through reader B.
    EXPECT_EQ(Count(NewLogMessages(), kReadingLine), 1);
    EXPECT_EQ(WindowAccess().ConnectedSlot(), sim_reader_first_slot(1));
    EXPECT_EQ(WindowAccess().StatusText(), wxString("Connected to \"") + kReaderB + "\"");
}

TEST_F(CardDiscoveryTest, WithoutSlotEventsARemovedCardIsSeenByItsSlot)
{
    // A module that cannot report slot events: only the token-present flag tells.
    Start("[module]\nslot_events = unsupported\n" + ReaderStateText(kReaderA, HolderCardText()));
    WindowAccess().ClickConnect();
    ASSERT_EQ(WindowAccess().ConnectedSlot(), sim_reader_first_slot(0));
    WindowAccess().ChooseTab(0);
    ASSERT_EQ(sim_remove_card(0), 0) << sim_last_error();

    // No event announces the removal here, so the kept connection has to be checked against the
    // slot itself. The outcome must equal that of a module with events: a warning, no connected
    // slot and cleared fields.
    wxTEST_DIALOG(WindowAccess().ClickConnect(),
                  ExpectWarning("No smart card detected on your machine"));

    EXPECT_EQ(WindowAccess().ConnectedSlot(), std::nullopt);
    EXPECT_EQ(WindowAccess().StatusText(), "Not connected");
    EXPECT_EQ(WindowAccess().MainNotebook()->GetSelection(), 0);
    EXPECT_EQ(WindowAccess().Page(CertificatePage::Authentication).fields[0]->GetValue(), "");
}

TEST_F(CardDiscoveryTest, APreferredReaderWithAnUndecodableNameIsFoundAgain)
{
    // Two readers whose names share their undecodable byte and differ after it, padded with
    // NULs. The stored preference is the name as the program shows it.
    const std::string readerC = "Lesert \xE9 00 00";
    // Differs from readerC only in "01" against "00" after the bad byte. A comparison that stopped
    // at that byte would find reader C first and connect to the wrong slot.
    const std::string readerD = "Lesert \xE9 01 00";
    // EF BF BD is the UTF-8 form of U+FFFD, the replacement character. It stands for the byte E9,
    // which would need two continuation bytes after it but is followed by a space.
    const std::string shownD = "Lesert \xEF\xBF\xBD 01 00";
    WriteSettingsFile("PreferedReader=" + shownD + "\n");
    Start("[reader]\nname = " + HexValue(readerC) + "\npadding = nuls\n" + HolderCardText() +
          "[reader]\nname = " + HexValue(readerD) + "\npadding = nuls\n" + HolderCardText());

    WindowAccess().ClickConnect();

    // Reader C is shown with the same replacement character but ends in "00 00", so the stored
    // name matches only the second reader, number 1.
    EXPECT_EQ(WindowAccess().ConnectedSlot(), sim_reader_first_slot(1));
    // Compared as UTF-8 bytes, so the result does not depend on how wxString would convert a
    // narrow string in the current locale.
    EXPECT_EQ(WindowAccess().StatusText().utf8_string(), "Connected to \"" + shownD + "\"");
}

// A connect that is refused: what the user is told, in a box first and the log after it,
// with the window left on the Welcome page and not connected.
struct Refusal
{
    const char* name;
    std::string state;
    // Empty means that no settings file is written for the case.
    std::string preferredReader;
    // Odd answers of the module, set just before the user acts.
    void (*arrange)();
    bool byTab;   // the user chooses the Card Information tab instead of pressing Connect
    bool warning; // a warning box, else an error box
    std::string box;
    // Must be the last line logged. It is kept apart from the box because the two texts differ in
    // several cases.
    std::string logLine;
};

// GoogleTest finds this overload through the parameter's type and prints the case by its name
// instead of dumping its bytes.
void PrintTo(const Refusal& c, std::ostream* out)
{
    *out << c.name;
}

class RefusedConnectTest : public CardDiscoveryTest, public ::testing::WithParamInterface<Refusal>
{
};

// Each case runs the same course: write the preference, start, arrange the module's answers, act,
// then check the box, the log and the window. A new case needs only a new table entry.
TEST_P(RefusedConnectTest, IsShownThenLoggedAndLeavesTheWindowNotConnected)
{
    const Refusal& refusal = GetParam();
    if (!refusal.preferredReader.empty())
        WriteSettingsFile("PreferedReader=" + refusal.preferredReader + "\n");
    Start(refusal.state);
    // Runs after Start, so the odd answers meet the connect itself and not the start of the
    // program. A null pointer means that the module answers normally.
    if (refusal.arrange)
        refusal.arrange();
    // Wrapped in a lambda so that the action runs inside wxTEST_DIALOG, where the box it opens is
    // caught and answered.
    const auto act = [&] {
        if (refusal.byTab)
            WindowAccess().ChooseTab(1);
        else
            WindowAccess().ClickConnect();
    };
    // Handed to the expected dialog and run while the box is up. A count of 0 then, together with
    // the last-line check afterwards, proves that the log line follows the box.
    const auto logLineNotYetWritten = [&] {
        EXPECT_EQ(Count(NewLogMessages(), refusal.logLine), 0);
    };

    if (refusal.warning) {
        wxTEST_DIALOG(act(), ExpectWarning(wxString::FromUTF8(refusal.box), logLineNotYetWritten));
    } else {
        wxTEST_DIALOG(act(), ExpectError(wxString::FromUTF8(refusal.box), logLineNotYetWritten));
    }

    // Stops the test here if nothing was logged, since back() on an empty vector is undefined.
    ASSERT_FALSE(NewLogMessages().empty());
    EXPECT_EQ(NewLogMessages().back(), refusal.logLine);
    EXPECT_EQ(WindowAccess().MainNotebook()->GetSelection(), 0);
    EXPECT_EQ(WindowAccess().ConnectedSlot(), std::nullopt);
    EXPECT_EQ(WindowAccess().StatusText(), "Not connected");
    // The refusal comes before any card is touched: not even a failed attempt to open a session is
    // allowed.
    EXPECT_EQ(CallCount("C_OpenSession"), 0);
}

const std::string kNoCard = "No smart card detected on your machine";

std::string NotOnPreferredReaderBox(const std::string& reader)
{
    // The box says "selected reader" and adds advice, while the log line says "prefered reader"
    // and stops there. Both wordings are compared exactly, so a change in the program's text must
    // be made here too.
    return "No card has been found on the selected reader \"" + reader +
           "\".\nPlease insert a card or change your favorite reader in the \"Setting\" menu.";
}

std::string NotOnPreferredReaderLine(const std::string& reader)
{
    return "No card has been found on the prefered reader \"" + reader + "\"";
}

std::string SlotListError(const std::string& name)
{
    return "Error \"" + name + "\" occured while looking for inserted smart cards.";
}

// The box of a listing whose answer means the card stack or the card went away.
std::string SlotListGoneError(const std::string& name)
{
    // The advice is added to the box only. That is why the cases that use this text pair it with
    // plain SlotListError for the log, while the out-of-memory case uses the plain text for both.
    return SlotListError(name) + "\nThe card could not be read; it may have been taken out. Put "
                                 "the card in the reader and press \"Connect to a card reader\" "
                                 "again.";
}

// Before the slots with a card are listed, initialisation and the event poll list every slot:
// the third slot-list call of a connect asks for the count, the fourth for the list.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedConnectTest,
    ::testing::Values(
        Refusal{"no card, by the tab", ReaderStateText(kReaderA, ""), "", nullptr, true, true,
                kNoCard, kNoCard},
        Refusal{"two cards and no preferred reader",
                ReaderStateText(kReaderA, HolderCardText()) +
                    ReaderStateText(kReaderB, HolderCardText()),
                "", nullptr, false, true,
                "There are several cards inserted.\nEither leave only one card or choose the "
                "reader to use from the \"Settings\" menu",
                "Too many cards found on the system. Stopping the reading process"},
        Refusal{"the card in another reader than the preferred one",
                ReaderStateText(kReaderA, HolderCardText()) + ReaderStateText(kReaderB, ""),
                kReaderB, nullptr, false, true, NotOnPreferredReaderBox(kReaderB),
                NotOnPreferredReaderLine(kReaderB)},
        Refusal{"counting the cards fails", ReaderStateText(kReaderA, HolderCardText()), "",
                [] { sim_force_result("C_GetSlotList", 3, CKR_DEVICE_ERROR); }, false, false,
                SlotListGoneError("CKR_DEVICE_ERROR"), SlotListError("CKR_DEVICE_ERROR")},
        Refusal{"listing the cards fails", ReaderStateText(kReaderA, HolderCardText()), "",
                [] { sim_force_result("C_GetSlotList", 4, CKR_DEVICE_ERROR); }, false, false,
                SlotListGoneError("CKR_DEVICE_ERROR"), SlotListError("CKR_DEVICE_ERROR")},
        // A count that no memory can hold is a failure to list, never a crash.
        Refusal{"a count too large to allocate", ReaderStateText(kReaderA, HolderCardText()), "",
                [] { sim_force_count("C_GetSlotList", 3, ~CK_ULONG{0}); }, false, false,
                SlotListError("CKR_HOST_MEMORY"), SlotListError("CKR_HOST_MEMORY")},
        // The card went between counting and listing.
        Refusal{"the card gone between counting and listing",
                ReaderStateText(kReaderA, HolderCardText()), "",
                [] { sim_remove_card_at_call(0, "C_GetSlotList", 4, 0); }, false, true, kNoCard,
                kNoCard},
        Refusal{"the card gone between counting and listing, with a preferred reader",
                ReaderStateText(kReaderA, HolderCardText()), kReaderA,
                [] { sim_remove_card_at_call(0, "C_GetSlotList", 4, 0); }, false, true,
                NotOnPreferredReaderBox(kReaderA), NotOnPreferredReaderLine(kReaderA)},
        // The same seen through the bare answer: a list of no slot after a count of two.
        Refusal{"an empty list after a count, with a preferred reader",
                ReaderStateText(kReaderA, HolderCardText()), kReaderA,
                [] { sim_force_count("C_GetSlotList", 4, 0); }, false, true,
                NotOnPreferredReaderBox(kReaderA), NotOnPreferredReaderLine(kReaderA)}),
    NameOfCase());

} // namespace
