// Which card discovery reads, or why none, as a table over the readers and cards a desk may
// have; each numbering of slot ids a module may use.

#include <optional>
#include <ostream>
#include <string>

#include "CardLayerFixture.h"
#include "CaseName.h"
#include "HolderCertificates.h"
#include "card/SlotChoice.h"

namespace {

// Runs ChooseCardSlot against simulated readers and cards described as text, and checks both the
// outcome and the slot it returns. Reader() builds one reader's section, and a case joins such
// sections into the state that LoadState takes before the choice is made. The parameterised test
// covers the results, while the two plain tests at the end check which module calls are made, both
// when the listing fails and when a reader is preferred.
const char kReaderA[] = "Kestrava Duo Reader 00 00";
const char kReaderB[] = "Norvik Desk Reader 01 00";

// Extra lines go between the name and the card's text, so they still belong to the reader's
// section; each must end in a newline.
std::string Reader(const std::string& name, bool withCard, const std::string& lines = "")
{
    return "[reader]\nname = " + name + "\n" + lines + (withCard ? HolderCardText() : "");
}

struct ChoiceCase
{
    const char* name;
    std::string state;
    // Empty means no preference: two cards then give SeveralCards, while naming the second reader
    // picks its card.
    const char* preferredReader;
    SlotChoice::Outcome outcome;
    // Counts the readers in the order the state lists them, from 0.
    int chosenReader; // whose first slot is chosen; -1 for none
};

// GoogleTest finds this by argument lookup and prints the case's name in place of the struct's raw
// bytes.
void PrintTo(const ChoiceCase& c, std::ostream* out)
{
    *out << c.name;
}

// CardLayerTest is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class SlotChoiceTest : public CardLayerTest, public ::testing::WithParamInterface<ChoiceCase>
{
};

TEST_P(SlotChoiceTest, ChoosesTheCardOrSaysWhyNone)
{
    const ChoiceCase& c = GetParam();
    LoadState(c.state);

    const SlotChoice choice = ChooseCardSlot(m_module, c.preferredReader);

    EXPECT_EQ(choice.outcome, c.outcome);
    // Slot id 0 is a valid choice, so "none" has to be an empty optional and not a zero.
    if (c.chosenReader < 0)
        EXPECT_EQ(choice.slot, std::nullopt);
    else
        EXPECT_EQ(choice.slot, sim_reader_first_slot(c.chosenReader));
}

using Outcome = SlotChoice::Outcome;
// The cases in slot zero put the card there whatever the run's numbering; the run on other
// ids leaves out the tests named for it.
const std::string kFromZero = "[module]\nfirst_slot_id = 0\n";

INSTANTIATE_TEST_SUITE_P(
    Desks, SlotChoiceTest,
    ::testing::Values(
        ChoiceCase{"OneCard", Reader(kReaderA, true), "", Outcome::Chosen, 0},
        ChoiceCase{"OneCardInSlotZero", kFromZero + Reader(kReaderA, true), "", Outcome::Chosen, 0},
        ChoiceCase{"NoCard", Reader(kReaderA, false), "", Outcome::NoCard, -1},
        ChoiceCase{"NoReader", "", "", Outcome::NoCard, -1},
        ChoiceCase{"CardInTheSecondReader", Reader(kReaderA, false) + Reader(kReaderB, true), "",
                   Outcome::Chosen, 1},
        ChoiceCase{"TwoCards", Reader(kReaderA, true) + Reader(kReaderB, true), "",
                   Outcome::SeveralCards, -1},
        ChoiceCase{"ThreeSlotsAreStillOneCard", Reader(kReaderA, true, "slots = 3\n"), "",
                   Outcome::Chosen, 0},
        ChoiceCase{"ThePreferredReaderAmongTwoCards",
                   Reader(kReaderA, true) + Reader(kReaderB, true), kReaderB, Outcome::Chosen, 1},
        ChoiceCase{"ThePreferredReaderInSlotZero",
                   kFromZero + Reader(kReaderA, true) + Reader(kReaderB, true), kReaderA,
                   Outcome::Chosen, 0},
        ChoiceCase{"ThePreferredReaderEmpty", Reader(kReaderA, true) + Reader(kReaderB, false),
                   kReaderB, Outcome::NotOnPreferredReader, -1},
        ChoiceCase{"ThePreferredReaderAbsent", Reader(kReaderA, true), "Gone Reader 09 00",
                   Outcome::NotOnPreferredReader, -1}),
    NameOfCase());

TEST_F(CardLayerTest, AListingThatFailsIsToldWithTheModulesAnswer)
{
    LoadState(Reader(kReaderA, true));
    ASSERT_EQ(sim_force_result("C_GetSlotList", 1, CKR_DEVICE_ERROR), 0) << sim_last_error();

    const SlotChoice choice = ChooseCardSlot(m_module, "");

    EXPECT_EQ(choice.outcome, Outcome::ListingFailed);
    EXPECT_EQ(choice.rv, static_cast<CK_RV>(CKR_DEVICE_ERROR));
    // One call only: after the failure the listing is not retried and no slot is asked about.
    EXPECT_EQ(Calls(), std::vector<std::string>{"C_GetSlotList"});
}

TEST_F(CardLayerTest, TheSlotsAreListedTwiceAndThePreferredReaderAskedForPerTokenSlot)
{
    LoadState(Reader(kReaderA, true) + Reader(kReaderB, true));

    ChooseCardSlot(m_module, kReaderB);

    // The comparison is exact and ordered, so an added, dropped or moved module call fails here.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"C_GetSlotList", "C_GetSlotList", "C_GetSlotInfo",
                                                 "C_GetSlotInfo", "C_GetSlotInfo"}));
}

} // namespace
