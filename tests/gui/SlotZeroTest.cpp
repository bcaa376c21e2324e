// A card whose first application is slot 0, as OpenSC and SoftHSM2 number a desk's only
// reader: it connects, stays connected, is dropped when taken out, is found on the preferred
// reader, and its PINs are changed and unblocked in the slots where they are.

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CaseName.h"
#include "HolderCertificates.h"
#include "MainWindowAccess.h"
#include "PinFlowFixture.h"

namespace pin_flow {
namespace {

using Lines = std::vector<std::string>;

// This goes in front of the reader states, so the simulated card's slots are numbered from 0 and
// its PIN1 and PIN2 applications land in slots 0 and 1.
const char kSlotsFromZero[] = "[module]\nfirst_slot_id = 0\n";
const std::string kReadingLine = "Reading the content of a smart card";

std::string CardInFirstReader()
{
    return kSlotsFromZero + ReaderStateText(kReaderName, HolderCardText());
}

// Compares whole lines, so a message that merely contains the text does not count.
int Count(const Lines& lines, const std::string& line)
{
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

class SlotZeroTest : public PinFlowTest
{
protected:
    // The state must be loaded before the program starts. The log is marked last, so
    // NewLogMessages() returns only what the test itself causes, including its first connect.
    void StartOn(const std::string& state)
    {
        LoadSimState(state);
        ASSERT_TRUE(StartKelvane());
        ASSERT_EQ(sim_reader_first_slot(kReader), 0u) << "the card is not in slot 0";
        MarkLog();
    }

    MainWindowTestAccess Window() { return MainWindowTestAccess(); }
};

TEST_F(SlotZeroTest, TheCardConnectsAndShowsItsPages)
{
    StartOn(CardInFirstReader());

    Window().ClickConnect();

    // ConnectedSlot() is an optional: 0 means connected in slot 0, while no connection is
    // std::nullopt. Code that took slot 0 for "none" would fail here.
    EXPECT_EQ(Window().ConnectedSlot(), 0u);
    EXPECT_EQ(Window().MainNotebook()->GetSelection(), 1);
    EXPECT_EQ(Window().StatusText(), wxString("Connected to \"") + kReaderName + "\"");
    const Lines log = NewLogMessages();
    EXPECT_EQ(Count(log, "Parsing 2 certificates found on authentication/ciphering slot."), 1);
    EXPECT_EQ(Count(log, "Parsing 1 certificates found on signature slot."), 1);
    // Every page must be filled, although authentication and ciphering share one slot and
    // signature has the other.
    for (CertificatePage page : {CertificatePage::Authentication, CertificatePage::Signature,
                                 CertificatePage::Ciphering}) {
        EXPECT_EQ(Window().Page(page).fields[1]->GetValue(), wxString::FromUTF8("Smilškalne"))
            << "page " << static_cast<int>(page);
        EXPECT_TRUE(Window().Page(page).buttons[0]->IsEnabled());
    }
}

TEST_F(SlotZeroTest, ConnectingAgainKeepsTheConnectionWithoutReadingTheCard)
{
    StartOn(CardInFirstReader());
    Window().ClickConnect();
    // Back on the first tab, so that selection 1 at the end can only come from the second click.
    Window().ChooseTab(0);

    Window().ClickConnect();

    // The log was marked before the first connect, so the one reading counted is that first one
    // and the second click added none.
    EXPECT_EQ(Count(NewLogMessages(), kReadingLine), 1);
    EXPECT_EQ(Window().ConnectedSlot(), 0u);
    EXPECT_EQ(Window().MainNotebook()->GetSelection(), 1);
}

TEST_F(SlotZeroTest, TheCardTakenOutIsDroppedAndPutBackIsReadAfresh)
{
    StartOn(CardInFirstReader());
    Window().ClickConnect();
    Window().ChooseTab(0);
    ASSERT_EQ(sim_remove_card(kReader), 0) << sim_last_error();

    // The card is already gone while the first tab is shown; it is the attempt to open a
    // certificate page that finds this out, warns and returns to tab 0.
    WithDialogs([&] { Window().ChooseTab(1); },
                {Expect(ExpectWarning("No smart card detected on your machine"))});

    EXPECT_EQ(Window().ConnectedSlot(), std::nullopt);
    EXPECT_EQ(Window().StatusText(), "Not connected");
    EXPECT_EQ(Window().MainNotebook()->GetSelection(), 0);

    // Leaves the first reading behind the mark, so the count of 1 below belongs to the card put
    // back.
    MarkLog();
    ASSERT_EQ(sim_insert_card(kReader, HolderCardText().c_str()), 0) << sim_last_error();
    Window().ClickConnect();

    EXPECT_EQ(Count(NewLogMessages(), kReadingLine), 1);
    EXPECT_EQ(Window().ConnectedSlot(), 0u);
}

TEST_F(SlotZeroTest, ThePreferredReaderIsFoundInSlotZero)
{
    // The settings must be on disk before StartOn() starts the program. Both readers hold a card,
    // so the preference has a real choice to make.
    WriteSettingsFile(std::string("PreferedReader=") + kReaderName + "\n");
    StartOn(kSlotsFromZero + ReaderStateText(kReaderName, HolderCardText()) +
            ReaderStateText("Norvik Desk Reader 01 00", HolderCardText()));

    Window().ClickConnect();

    EXPECT_EQ(Window().ConnectedSlot(), 0u);
    EXPECT_EQ(Window().StatusText(), wxString("Connected to \"") + kReaderName + "\"");
    // A second click from the first tab must find the connection standing: one reading for two
    // clicks.
    Window().ChooseTab(0);
    Window().ClickConnect();
    EXPECT_EQ(Count(NewLogMessages(), kReadingLine), 1) << "the connection did not stand";
}

// Each PIN operation of a card in slots 0 and 1 acts on its own application's slot.
struct PinCase
{
    const char* name;
    Operation operation;
    bool isPin2;
    const char* first; // the current PIN or the PUK
    const char* newPin;
    // PIN1 belongs to slot 0 and PIN2 to slot 1.
    CK_SLOT_ID slot;
    const char* confirmation;
};

void PrintTo(const PinCase& c, std::ostream* out)
{
    *out << c.name;
}

class SlotZeroPinTest : public SlotZeroTest, public ::testing::WithParamInterface<PinCase>
{
};

TEST_P(SlotZeroPinTest, ActsOnThePinsOwnSlot)
{
    const PinCase& c = GetParam();
    ConnectTo(CardInFirstReader());
    ASSERT_EQ(MainWindowTestAccess().ConnectedSlot(), 0u);

    WithDialogs([&] { Start(c.operation, c.isPin2); },
                {TypeAndConfirm(c.operation, c.first, c.newPin),
                 Expect(ExpectInformation(c.confirmation))});

    // Exactly one session, and on the PIN's own slot: for ChangePin2 the list must be {1},
    // although the program is connected to slot 0.
    EXPECT_EQ(SessionSlots(), std::vector<CK_SLOT_ID>{c.slot});
    // Asks the card itself, so a confirmation box without a changed PIN would not pass.
    EXPECT_EQ(CardAnswerToLogin(c.slot, CKU_USER, c.newPin), static_cast<CK_RV>(CKR_OK));
}

INSTANTIATE_TEST_SUITE_P(
    Operations, SlotZeroPinTest,
    ::testing::Values(PinCase{"ChangePin1", Operation::Change, false, kPin1, "4321", 0,
                              "PIN1 has been changed successfully"},
                      PinCase{"ChangePin2", Operation::Change, true, kPin2, "654321", 1,
                              "PIN2 has been changed successfully"},
                      PinCase{"UnblockPin1", Operation::Unblock, false, kPuk, "4321", 0,
                              "PIN1 has been unblocked successfully"},
                      PinCase{"UnblockPin2", Operation::Unblock, true, kPuk, "654321", 1,
                              "PIN2 has been unblocked successfully"}),
    NameOfCase());

} // namespace
} // namespace pin_flow
