// Readers, slots, tokens and slot events as the program's card discovery sees them.
#include "SimModuleFixture.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace simtest {
namespace {

using SlotsTest = SimModuleTest;

// The full flag word of a reader's slot that holds a card. Checks compare with equality, so an
// extra flag would fail them too; an empty slot has the same word without CKF_TOKEN_PRESENT.
constexpr CK_FLAGS kReaderWithCard = CKF_TOKEN_PRESENT | CKF_REMOVABLE_DEVICE | CKF_HW_SLOT;

TEST_F(SlotsTest, DemoCardIsOneReaderWithItsTwoPinApplications)
{
    EXPECT_EQ(SlotList(false), (std::vector<CK_SLOT_ID>{1, 2}));
    EXPECT_EQ(SlotList(true), (std::vector<CK_SLOT_ID>{1, 2}));
    for (CK_SLOT_ID slot : {1, 2}) {
        CK_SLOT_INFO info{};
        ASSERT_EQ(m_p11->C_GetSlotInfo(slot, &info), CKR_OK);
        EXPECT_EQ(Trimmed(info.slotDescription), "Kestrava Duo Reader 00 00");
        EXPECT_EQ(info.flags, kReaderWithCard);
    }
    EXPECT_EQ(Trimmed(TokenInfo(1).label), "Smilškalne (Authentication PIN)");
    EXPECT_EQ(Trimmed(TokenInfo(2).label), "Smilškalne (Signature PIN)");
}

TEST_F(SlotsTest, TextFieldsAreBlankPaddedUtf8WithoutTerminator)
{
    CK_SLOT_INFO slot{};
    ASSERT_EQ(m_p11->C_GetSlotInfo(1, &slot), CKR_OK);
    const std::string name = "Kestrava Duo Reader 00 00";
    // The whole field is compared, so a terminating NUL or a missing blank would show: 25 bytes of
    // name and 39 blanks make 64.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(slot.slotDescription), 64),
              name + std::string(64 - name.size(), ' '));

    const CK_TOKEN_INFO token = TokenInfo(2);
    const std::string label = "Smilškalne (Signature PIN)";
    ASSERT_EQ(label.size(), 27u); // š takes two bytes
    // Padding counts bytes, not letters: 27 bytes of label leave room for 5 blanks, although the
    // label has only 26 characters.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(token.label), 32),
              label + std::string(32 - label.size(), ' '));
}

TEST_F(SlotsTest, EveryReaderHasTwoSlotsWithOrWithoutCard)
{
    LoadState(kTwoReaderState);
    ASSERT_EQ(sim_remove_card(0), 0);
    EXPECT_EQ(SlotList(false), (std::vector<CK_SLOT_ID>{1, 2, 3, 4, 5}));
    // The plain reader's slots 1 and 2 stay in the full list without a card, but not in this one.
    // The placeholder in slot 5 is missing here as well.
    EXPECT_EQ(SlotList(true), (std::vector<CK_SLOT_ID>{3, 4}));

    CK_SLOT_INFO empty{};
    ASSERT_EQ(m_p11->C_GetSlotInfo(2, &empty), CKR_OK);
    EXPECT_EQ(Trimmed(empty.slotDescription), "Plain Reader");
    EXPECT_EQ(empty.flags, CKF_REMOVABLE_DEVICE | CKF_HW_SLOT);
    CK_TOKEN_INFO token{};
    EXPECT_EQ(m_p11->C_GetTokenInfo(2, &token), CKR_TOKEN_NOT_PRESENT);
}

TEST_F(SlotsTest, HotplugPlaceholderIsNoReaderAndNeverHoldsAToken)
{
    LoadState(kTwoReaderState);
    CK_SLOT_INFO info{};
    ASSERT_EQ(m_p11->C_GetSlotInfo(5, &info), CKR_OK);
    EXPECT_EQ(Trimmed(info.slotDescription), "Virtual hotplug slot");
    // CKF_HW_SLOT is absent, which sets the placeholder apart from a real reader whose card is
    // out.
    EXPECT_EQ(info.flags, CKF_REMOVABLE_DEVICE);
    CK_TOKEN_INFO token{};
    EXPECT_EQ(m_p11->C_GetTokenInfo(5, &token), CKR_TOKEN_NOT_PRESENT);
    // The control interface counts the placeholder as the third reader, index 2, but refuses to
    // put a card in it.
    EXPECT_EQ(sim_insert_card(2, nullptr), -1);
}

TEST_F(SlotsTest, UnknownSlotsAreInvalid)
{
    CK_SLOT_INFO slot{};
    CK_TOKEN_INFO token{};
    // The default state has slots 1 and 2, so 0 and 3 are the ids just outside and 99 is far off.
    for (CK_SLOT_ID unknown : {0ul, 3ul, 99ul}) {
        EXPECT_EQ(m_p11->C_GetSlotInfo(unknown, &slot), CKR_SLOT_ID_INVALID) << unknown;
        EXPECT_EQ(m_p11->C_GetTokenInfo(unknown, &token), CKR_SLOT_ID_INVALID) << unknown;
    }
}

TEST_F(SlotsTest, SlotListTooSmallAnswersTheCountNeeded)
{
    LoadState(kTwoReaderState);
    // Five slots need reporting and the first call claims room for four. The zeros put in
    // beforehand show that a refused call writes no ids, not even those that would fit; it only
    // sets the count needed.
    std::vector<CK_SLOT_ID> slots(8, 0);
    CK_ULONG count = 4;
    EXPECT_EQ(m_p11->C_GetSlotList(CK_FALSE, slots.data(), &count), CKR_BUFFER_TOO_SMALL);
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(slots[0], 0u);

    // The count goes in as the room available and comes out as the number of slots. The refused
    // call left 5 in it, so it must be set again; now 8 goes in and 5 comes back.
    count = 8;
    ASSERT_EQ(m_p11->C_GetSlotList(CK_FALSE, slots.data(), &count), CKR_OK);
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(slots[4], 5u);

    EXPECT_EQ(m_p11->C_GetSlotList(CK_FALSE, slots.data(), nullptr), CKR_ARGUMENTS_BAD);
}

TEST_F(SlotsTest, StateChoosesSlotIdsAndLabels)
{
    LoadState(R"(
[reader]
name = Odd Reader
first_slot = 10
[card]
[token]
label = Odd (Signature PIN)
[token]
label = (Signature PIN) x
)");
    EXPECT_EQ(SlotList(false), (std::vector<CK_SLOT_ID>{10, 11}));
    EXPECT_EQ(Trimmed(TokenInfo(10).label), "Odd (Signature PIN)");
    // Labels are passed on as the state gives them, even where the PIN's name comes first or
    // something follows it.
    EXPECT_EQ(Trimmed(TokenInfo(11).label), "(Signature PIN) x");
    EXPECT_EQ(sim_reader_first_slot(0), 10u);
}

// Slot 0 is an id like any other: numbering may start there, and a reader may be put there.
TEST_F(SlotsTest, SlotIdsCanStartAtZero)
{
    LoadState(R"(
[module]
first_slot_id = 0
[reader]
name = First Reader
[card]
[token]
label = First (Authentication PIN)
[token]
label = First (Signature PIN)
[reader]
name = Second Reader
)");
    EXPECT_EQ(SlotList(false), (std::vector<CK_SLOT_ID>{0, 1, 2, 3}));
    EXPECT_EQ(SlotList(true), (std::vector<CK_SLOT_ID>{0, 1}));
    EXPECT_EQ(Trimmed(TokenInfo(0).label), "First (Authentication PIN)");
    EXPECT_EQ(sim_reader_first_slot(0), 0u);
    EXPECT_EQ(sim_reader_first_slot(1), 2u);
    // The return value is the new reader's index, not its slot: two readers are loaded, so it is
    // 2. Their slots are 0 to 3, which puts the new one at 4.
    EXPECT_EQ(sim_add_reader("Third Reader", 0), 2);
    EXPECT_EQ(sim_reader_first_slot(2), 4u);
}

TEST_F(SlotsTest, AReaderMayBePlacedAtSlotZeroBeforeNumberedOnes)
{
    LoadState(R"(
[reader]
name = Placed Reader
first_slot = 0
[reader]
name = Numbered Reader
)");
    EXPECT_EQ(SlotList(false), (std::vector<CK_SLOT_ID>{0, 1, 2, 3}));
    // Numbering starts at 1 by default, but the placed reader already holds 0 and 1, so the second
    // reader moves on to 2.
    EXPECT_EQ(sim_reader_first_slot(1), 2u);
}

TEST_F(SlotsTest, AddedReaderTakesTheNextTwoSlotsWithoutAnEvent)
{
    // The last argument makes it a pinpad reader, which shows only once a card is in: its tokens
    // then carry CKF_PROTECTED_AUTHENTICATION_PATH.
    EXPECT_EQ(sim_add_reader("Velmora Keypad Reader [Secure Port] 01 00", 1), 1);
    EXPECT_EQ(SlotList(false), (std::vector<CK_SLOT_ID>{1, 2, 3, 4}));
    CK_SLOT_ID slot = 0;
    // Adding an empty reader changes the slot list without queuing an event, so a program that
    // waits for events alone would not notice it.
    EXPECT_EQ(m_p11->C_WaitForSlotEvent(CKF_DONT_BLOCK, &slot, nullptr), CKR_NO_EVENT);

    ASSERT_EQ(sim_insert_card(1, nullptr), 0) << sim_last_error();
    EXPECT_EQ(SlotList(true), (std::vector<CK_SLOT_ID>{1, 2, 3, 4}));
    EXPECT_NE(TokenFlags(3) & CKF_PROTECTED_AUTHENTICATION_PATH, 0u);
}

// Sets KELVANE_SIM_SLOT_IDS (or takes it away, for nullptr) for one test and puts the old
// value back.
class SlotIdsVariable
{
public:
    // The old value is copied because the pointer from getenv may no longer be valid after setenv
    // or unsetenv. m_old stays without a value if the variable was not set, which differs from
    // being set to an empty text.
    explicit SlotIdsVariable(const char* value)
    {
        if (const char* old = std::getenv(kVariable)) {
            m_old = old;
        }
        if (value != nullptr) {
            setenv(kVariable, value, 1);
        } else {
            unsetenv(kVariable);
        }
    }
    // Runs when the scope ends, also when a failed ASSERT leaves the test early, so the setting
    // does not leak into later tests.
    ~SlotIdsVariable()
    {
        if (m_old) {
            setenv(kVariable, m_old->c_str(), 1);
        } else {
            unsetenv(kVariable);
        }
    }
    // A copy would put the old value back a second time, possibly over a newer setting.
    SlotIdsVariable(const SlotIdsVariable&) = delete;
    SlotIdsVariable& operator=(const SlotIdsVariable&) = delete;

private:
    static constexpr char kVariable[] = "KELVANE_SIM_SLOT_IDS";
    std::optional<std::string> m_old;
};

// Two readers with a card each (the second one with three applications) and the hotplug
// placeholder, none placed by the state.
constexpr char kUnplacedReaders[] = R"(
[reader]
name = Alder Reader
[card]
[token]
label = Alder (Authentication PIN)
[token]
label = Alder (Signature PIN)
[reader]
name = Birch Reader
slots = 3
[card]
[hotplug_slot]
)";

// One numbering to try: the environment and the state it is loaded under, then the slots expected
// for the readers and for one more reader added afterwards.
struct NumberingCase
{
    const char* name;
    const char* environment; // KELVANE_SIM_SLOT_IDS, nullptr for unset
    std::string state;       // empty: the demonstration card
    // In reader order, with the hotplug placeholder counted as a reader. The numbers need not
    // rise: a reader placed at 0 can follow one at 52.
    std::vector<CK_SLOT_ID> firstSlots;
    CK_SLOT_ID addedReaderSlot; // where sim_add_reader puts the next reader
};

TEST_F(SlotsTest, ReadersAreNumberedAsTheStateOrTheEnvironmentSays)
{
    const std::string unplaced = kUnplacedReaders;
    // kUnplacedReaders takes 2, 3 and 1 slots, so from1 gives 1, 3, 6 and then 7. Sparse starts at
    // 52 and steps by 82: 52, 134, 216, 298. The nearest choice wins: a reader's own first_slot,
    // then the [module] section, then the environment, then from1. Under sparse a reader takes the
    // next step above those already placed, so one placed at 100 makes the next start at 134, not
    // 52.
    const NumberingCase cases[] = {
        {"by the book", nullptr, unplaced, {1, 3, 6}, 7},
        {"environment from1", "from1", unplaced, {1, 3, 6}, 7},
        {"environment from0", "from0", unplaced, {0, 2, 5}, 6},
        {"environment sparse", "sparse", unplaced, {52, 134, 216}, 298},
        {"demo card, environment sparse", "sparse", "", {52}, 134},
        {"demo card, environment from0", "from0", "", {0}, 2},
        {"state sparse", nullptr, "[module]\nslot_ids = sparse\n" + unplaced, {52, 134, 216}, 298},
        {"state from0 over environment sparse",
         "sparse",
         "[module]\nslot_ids = from0\n" + unplaced,
         {0, 2, 5},
         6},
        {"state from1 over environment from0",
         "from0",
         "[module]\nslot_ids = from1\n" + unplaced,
         {1, 3, 6},
         7},
        {"state first_slot_id over environment sparse",
         "sparse",
         "[module]\nfirst_slot_id = 7\n" + unplaced,
         {7, 9, 12},
         13},
        {"placed reader over environment sparse",
         "sparse",
         "[reader]\nname = Placed\nfirst_slot = 10\n[reader]\nname = Unplaced\n",
         {10, 52},
         134},
        {"sparse base above a placed reader",
         "sparse",
         "[reader]\nname = Placed\nfirst_slot = 100\n[reader]\nname = Unplaced\n",
         {100, 134},
         216},
        {"placed at slot 0 under sparse",
         nullptr,
         "[module]\nslot_ids = sparse\n[reader]\nname = Unplaced\n[reader]\nname = "
         "Placed\nfirst_slot = 0\n",
         {52, 0},
         134},
    };
    for (const NumberingCase& test : cases) {
        SCOPED_TRACE(test.name);
        // The variable must be in place before the state is loaded, as the numbering is settled
        // then. It is put back at the end of each pass, so one case does not colour the next.
        const SlotIdsVariable variable(test.environment);
        if (test.state.empty()) {
            ASSERT_EQ(sim_load_demo_state(), 0) << sim_last_error();
        } else {
            LoadState(test.state);
        }
        // A failed load inside LoadState would not stop this test, but a wrong number of readers
        // does so here, before slots are looked up.
        ASSERT_EQ(sim_reader_count(), static_cast<int>(test.firstSlots.size()));
        std::vector<CK_SLOT_ID> firstSlots;
        for (int reader = 0; reader < sim_reader_count(); ++reader) {
            firstSlots.push_back(sim_reader_first_slot(reader));
        }
        EXPECT_EQ(firstSlots, test.firstSlots);

        // Each reader keeps its own slots consecutive, so a card's applications stay side
        // by side whatever the numbering.
        CK_SLOT_INFO info{};
        for (CK_SLOT_ID first : test.firstSlots) {
            ASSERT_EQ(m_p11->C_GetSlotInfo(first, &info), CKR_OK) << first;
            const std::string reader = Trimmed(info.slotDescription);
            // The placeholder has a single slot, so the id after it is not its own and must not be
            // checked.
            if (reader == "Virtual hotplug slot") {
                continue;
            }
            ASSERT_EQ(m_p11->C_GetSlotInfo(first + 1, &info), CKR_OK) << first + 1;
            EXPECT_EQ(Trimmed(info.slotDescription), reader);
        }

        // The new reader's index equals the number of readers before it. Inserting a card then
        // proves that both of its slots work, not only that the first one is reported.
        const int added = sim_add_reader("Added Reader", 0);
        ASSERT_EQ(added, static_cast<int>(test.firstSlots.size())) << sim_last_error();
        EXPECT_EQ(sim_reader_first_slot(added), test.addedReaderSlot);
        ASSERT_EQ(sim_insert_card(added, nullptr), 0) << sim_last_error();
        EXPECT_EQ(Trimmed(TokenInfo(test.addedReaderSlot).label),
                  "Smilškalne (Authentication PIN)");
        EXPECT_EQ(Trimmed(TokenInfo(test.addedReaderSlot + 1).label), "Smilškalne (Signature PIN)");
    }
}

TEST_F(SlotsTest, SparseNumberingListsEveryReadersSlotsAndTokensInReaderOrder)
{
    LoadState(std::string("[module]\nslot_ids = sparse\n") + kUnplacedReaders);
    // The three blocks are 52 to 53, 134 to 136 and the placeholder at 216. Ids inside a reader
    // run on without gaps; the gaps lie between readers.
    EXPECT_EQ(SlotList(false), (std::vector<CK_SLOT_ID>{52, 53, 134, 135, 136, 216}));
    EXPECT_EQ(SlotList(true), (std::vector<CK_SLOT_ID>{52, 53, 134, 135, 136}));
    EXPECT_EQ(Trimmed(TokenInfo(52).label), "Alder (Authentication PIN)");
    EXPECT_EQ(Trimmed(TokenInfo(53).label), "Alder (Signature PIN)");
    // The second reader's [card] names no tokens, yet its third slot has one: the default card
    // follows the reader's number of slots.
    EXPECT_EQ(Trimmed(TokenInfo(136).label), "eID (Extra PIN)");
    CK_SLOT_INFO info{};
    // These are the ids next to each block, together with the low ones that from0 and from1 would
    // have used.
    for (CK_SLOT_ID between : {0ul, 1ul, 2ul, 54ul, 133ul, 137ul, 215ul, 217ul}) {
        EXPECT_EQ(m_p11->C_GetSlotInfo(between, &info), CKR_SLOT_ID_INVALID) << between;
    }

    ASSERT_EQ(sim_remove_card(0), 0);
    CK_SLOT_ID slot = 0;
    std::vector<CK_SLOT_ID> events;
    while (m_p11->C_WaitForSlotEvent(CKF_DONT_BLOCK, &slot, nullptr) == CKR_OK) {
        events.push_back(slot);
    }
    EXPECT_EQ(events, (std::vector<CK_SLOT_ID>{52, 53}));
}

// What a program meets when it loads the module in a run with the variable set.
TEST_F(SlotsTest, TheStartStateTakesTheEnvironmentsNumbering)
{
    const SlotIdsVariable variable("sparse");
    // SetUp has already initialised the module under the old numbering. It is finalised first,
    // then reset with the variable set, so that the start state is built again with sparse ids
    // before the program's view begins.
    ASSERT_EQ(m_p11->C_Finalize(nullptr), CKR_OK);
    sim_reset();
    ASSERT_EQ(m_p11->C_Initialize(nullptr), CKR_OK);
    EXPECT_EQ(SlotList(true), (std::vector<CK_SLOT_ID>{52, 53}));
    EXPECT_EQ(Trimmed(TokenInfo(53).label), "Smilškalne (Signature PIN)");
}

TEST_F(SlotsTest, NumberingChoicesThatCannotBeMetAreRefused)
{
    {
        // The state names no numbering itself, so the environment's value is the one in question.
        // An unknown word is an error that names the variable, not a silent return to from1. The
        // inner block puts the variable back before the next checks.
        const SlotIdsVariable variable("sparse-ish");
        EXPECT_EQ(sim_load_state_text(kUnplacedReaders), -1);
        EXPECT_NE(std::string(sim_last_error()).find("KELVANE_SIM_SLOT_IDS"), std::string::npos)
            << sim_last_error();
    }
    // Unset for the rest of the test, so that the refusals below can only come from the state
    // text.
    const SlotIdsVariable variable(nullptr);
    EXPECT_EQ(sim_load_state_text("[module]\nslot_ids = 52\n"), -1);
    EXPECT_NE(std::string(sim_last_error()).find("from1, from0 or sparse"), std::string::npos)
        << sim_last_error();
    EXPECT_EQ(sim_load_state_text("[module]\nslot_ids = sparse\nfirst_slot_id = 0\n"), -1);
    EXPECT_NE(std::string(sim_last_error()).find("line 3"), std::string::npos) << sim_last_error();
}

TEST_F(SlotsTest, DemoTokensStateTheirPinRulesAndAPersonalisedTokensFlags)
{
    const CK_FLAGS personalised =
        CKF_TOKEN_INITIALIZED | CKF_USER_PIN_INITIALIZED | CKF_LOGIN_REQUIRED;
    const CK_TOKEN_INFO pin1 = TokenInfo(1);
    // Equality also rules out PIN warnings, the pinpad flag and write protection on a fresh demo
    // token.
    EXPECT_EQ(pin1.flags, personalised);
    EXPECT_EQ(pin1.ulMinPinLen, 4u);
    EXPECT_EQ(pin1.ulMaxPinLen, 12u);
    const CK_TOKEN_INFO pin2 = TokenInfo(2);
    EXPECT_EQ(pin2.flags, personalised);
    EXPECT_EQ(pin2.ulMinPinLen, 6u);
    EXPECT_EQ(pin2.ulMaxPinLen, 12u);
}

TEST_F(SlotsTest, TokenInfoCountsTheSessionsOfItsSlot)
{
    OpenSession(1, false);
    OpenSession(1, true);
    OpenSession(2, true);
    // Slot 1 has one session of each kind. ulSessionCount takes in both, so it is 2, while the
    // read-write session on slot 2 must not be counted here.
    const CK_TOKEN_INFO info = TokenInfo(1);
    EXPECT_EQ(info.ulSessionCount, 2u);
    EXPECT_EQ(info.ulRwSessionCount, 1u);
}

TEST_F(SlotsTest, RemovalAndInsertionGiveOneEventPerSlotThenNoEvent)
{
    // The last answer is kept so that the end of the loop can be checked: a real error would
    // otherwise look like an empty queue.
    const auto drain = [this] {
        std::vector<CK_SLOT_ID> events;
        CK_SLOT_ID slot = 0;
        CK_RV rv = CKR_OK;
        while ((rv = m_p11->C_WaitForSlotEvent(CKF_DONT_BLOCK, &slot, nullptr)) == CKR_OK) {
            events.push_back(slot);
        }
        EXPECT_EQ(rv, CKR_NO_EVENT);
        return events;
    };
    EXPECT_TRUE(drain().empty());
    ASSERT_EQ(sim_remove_card(0), 0);
    EXPECT_EQ(drain(), (std::vector<CK_SLOT_ID>{1, 2}));
    ASSERT_EQ(sim_insert_card(0, nullptr), 0) << sim_last_error();
    ASSERT_EQ(sim_remove_card(0), 0);
    ASSERT_EQ(sim_insert_card(0, nullptr), 0) << sim_last_error();
    // Three changes with two slots each give six events. They are neither merged nor cancelled,
    // although the card ends up where it began.
    EXPECT_EQ(drain(), (std::vector<CK_SLOT_ID>{1, 2, 1, 2, 1, 2}));
}

TEST_F(SlotsTest, EventsOnlyByPollingAndOnlyWhileInitialised)
{
    CK_SLOT_ID slot = 0;
    // Without CKF_DONT_BLOCK the call would have to wait for an event; the module refuses that
    // instead of hanging the caller.
    EXPECT_EQ(m_p11->C_WaitForSlotEvent(0, &slot, nullptr), CKR_FUNCTION_NOT_SUPPORTED);
    EXPECT_EQ(m_p11->C_WaitForSlotEvent(CKF_DONT_BLOCK, nullptr, nullptr), CKR_ARGUMENTS_BAD);

    ASSERT_EQ(m_p11->C_Finalize(nullptr), CKR_OK);
    // The card is taken out while the library is finalised. After the next C_Initialize there is
    // no event for it, so a program must read the slot list afresh instead of relying on events.
    ASSERT_EQ(sim_remove_card(0), 0);
    ASSERT_EQ(m_p11->C_Initialize(nullptr), CKR_OK);
    EXPECT_EQ(m_p11->C_WaitForSlotEvent(CKF_DONT_BLOCK, &slot, nullptr), CKR_NO_EVENT);
}

} // namespace
} // namespace simtest
