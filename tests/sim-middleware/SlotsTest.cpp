// Readers, slots, tokens and slot events as the program's card discovery sees them.
#include "SimModuleFixture.h"

namespace simtest {
namespace {

using SlotsTest = SimModuleTest;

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
    EXPECT_EQ(std::string(reinterpret_cast<char*>(slot.slotDescription), 64),
              name + std::string(64 - name.size(), ' '));

    const CK_TOKEN_INFO token = TokenInfo(2);
    const std::string label = "Smilškalne (Signature PIN)";
    ASSERT_EQ(label.size(), 27u); // š takes two bytes
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(token.label), 32),
              label + std::string(32 - label.size(), ' '));
}

TEST_F(SlotsTest, EveryReaderHasTwoSlotsWithOrWithoutCard)
{
    LoadState(kTwoReaderState);
    ASSERT_EQ(sim_remove_card(0), 0);
    EXPECT_EQ(SlotList(false), (std::vector<CK_SLOT_ID>{1, 2, 3, 4, 5}));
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
    EXPECT_EQ(info.flags, CKF_REMOVABLE_DEVICE);
    CK_TOKEN_INFO token{};
    EXPECT_EQ(m_p11->C_GetTokenInfo(5, &token), CKR_TOKEN_NOT_PRESENT);
    EXPECT_EQ(sim_insert_card(2, nullptr), -1);
}

TEST_F(SlotsTest, UnknownSlotsAreInvalid)
{
    CK_SLOT_INFO slot{};
    CK_TOKEN_INFO token{};
    for (CK_SLOT_ID unknown : {0ul, 3ul, 99ul}) {
        EXPECT_EQ(m_p11->C_GetSlotInfo(unknown, &slot), CKR_SLOT_ID_INVALID) << unknown;
        EXPECT_EQ(m_p11->C_GetTokenInfo(unknown, &token), CKR_SLOT_ID_INVALID) << unknown;
    }
}

TEST_F(SlotsTest, SlotListTooSmallAnswersTheCountNeeded)
{
    LoadState(kTwoReaderState);
    std::vector<CK_SLOT_ID> slots(8, 0);
    CK_ULONG count = 4;
    EXPECT_EQ(m_p11->C_GetSlotList(CK_FALSE, slots.data(), &count), CKR_BUFFER_TOO_SMALL);
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(slots[0], 0u);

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
    EXPECT_EQ(sim_reader_first_slot(1), 2u);
}

TEST_F(SlotsTest, AddedReaderTakesTheNextTwoSlotsWithoutAnEvent)
{
    EXPECT_EQ(sim_add_reader("Velmora Keypad Reader [Secure Port] 01 00", 1), 1);
    EXPECT_EQ(SlotList(false), (std::vector<CK_SLOT_ID>{1, 2, 3, 4}));
    CK_SLOT_ID slot = 0;
    EXPECT_EQ(m_p11->C_WaitForSlotEvent(CKF_DONT_BLOCK, &slot, nullptr), CKR_NO_EVENT);

    ASSERT_EQ(sim_insert_card(1, nullptr), 0) << sim_last_error();
    EXPECT_EQ(SlotList(true), (std::vector<CK_SLOT_ID>{1, 2, 3, 4}));
    EXPECT_NE(TokenFlags(3) & CKF_PROTECTED_AUTHENTICATION_PATH, 0u);
}

TEST_F(SlotsTest, DemoTokensStateTheirPinRulesAndAPersonalisedTokensFlags)
{
    const CK_FLAGS personalised =
        CKF_TOKEN_INITIALIZED | CKF_USER_PIN_INITIALIZED | CKF_LOGIN_REQUIRED;
    const CK_TOKEN_INFO pin1 = TokenInfo(1);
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
    const CK_TOKEN_INFO info = TokenInfo(1);
    EXPECT_EQ(info.ulSessionCount, 2u);
    EXPECT_EQ(info.ulRwSessionCount, 1u);
}

TEST_F(SlotsTest, RemovalAndInsertionGiveOneEventPerSlotThenNoEvent)
{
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
    EXPECT_EQ(drain(), (std::vector<CK_SLOT_ID>{1, 2, 1, 2, 1, 2}));
}

TEST_F(SlotsTest, EventsOnlyByPollingAndOnlyWhileInitialised)
{
    CK_SLOT_ID slot = 0;
    EXPECT_EQ(m_p11->C_WaitForSlotEvent(0, &slot, nullptr), CKR_FUNCTION_NOT_SUPPORTED);
    EXPECT_EQ(m_p11->C_WaitForSlotEvent(CKF_DONT_BLOCK, nullptr, nullptr), CKR_ARGUMENTS_BAD);

    ASSERT_EQ(m_p11->C_Finalize(nullptr), CKR_OK);
    ASSERT_EQ(sim_remove_card(0), 0);
    ASSERT_EQ(m_p11->C_Initialize(nullptr), CKR_OK);
    EXPECT_EQ(m_p11->C_WaitForSlotEvent(CKF_DONT_BLOCK, &slot, nullptr), CKR_NO_EVENT);
}

} // namespace
} // namespace simtest
