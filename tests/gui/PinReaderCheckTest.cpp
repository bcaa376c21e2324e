// PIN2's slot must still be on the card's reader when the holder asks for a PIN2 operation.
// Readers come and go while the window stays connected: here the card's reader comes back
// with one slot, and the slot id after the card's goes to another reader with another card.
// The module describes both slots without fault; only the readers' names tell them apart,
// and the holder's PIN must not reach the other reader's card.

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CaseName.h"
#include "MainWindowAccess.h"
#include "PinFlowFixture.h"

namespace pin_flow {
namespace {

using Lines = std::vector<std::string>;

const char kRefused[] =
    "Error \"CKR_SLOT_ID_INVALID\" occured while opening a session on the smart card";

struct ReaderCheckCase
{
    const char* name;
    Operation operation;
    Lines log;
};

void PrintTo(const ReaderCheckCase& c, std::ostream* out)
{
    *out << c.name;
}

class PinReaderCheckTest : public PinFlowTest, public ::testing::WithParamInterface<ReaderCheckCase>
{
};

TEST_P(PinReaderCheckTest, APin2SlotNowOnAnotherReaderIsRefusedBeforeAnyDialog)
{
    const ReaderCheckCase& c = GetParam();
    Connect();
    // The card's own PIN2 state, as card reading found it.
    ASSERT_NE(MainWindowTestAccess().PinStateLine(CertificatePage::Signature)->GetLabel(), "");
    const CK_SLOT_ID cardSlot = Pin1Slot();
    const CK_SLOT_ID pin2Slot = Pin2Slot();
    LoadSimState(std::string("[reader]\nname = ") + kReaderName +
                 "\nslots = 1\nfirst_slot = " + std::to_string(cardSlot) +
                 "\n[card]\n[token]\nlabel = Smilškalne (Authentication PIN)\n"
                 "[reader]\nname = Norvik Desk Reader 01 00\nslots = 1\nfirst_slot = " +
                 std::to_string(pin2Slot) + "\n[card]\n[token]\nlabel = Ozoliņa (Signature PIN)\n");
    sim_journal_clear();

    WithDialogs([&] { Start(c.operation, true); }, {Expect(ExpectError(kRefused))});

    EXPECT_EQ(NewLogMessages(), c.log);
    // The other reader's token is not read for the tries line: its count is another card's.
    ASSERT_EQ(Calls(), (Lines{"C_GetSlotInfo", "C_GetSlotInfo"}));
    EXPECT_EQ(MainWindowTestAccess().PinStateLine(CertificatePage::Signature)->GetLabel(), "");
    // Both slots were described: the names alone refused the slot.
    const std::vector<SimCallRecord> journal = Journal();
    EXPECT_EQ(journal[0].slot, cardSlot);
    EXPECT_EQ(journal[1].slot, pin2Slot);
    EXPECT_EQ(journal[0].result, static_cast<CK_RV>(CKR_OK));
    EXPECT_EQ(journal[1].result, static_cast<CK_RV>(CKR_OK));
    EXPECT_EQ(sim_pin_tries_left(pin2Slot, SIM_USER_PIN), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, PinReaderCheckTest,
    ::testing::Values(
        ReaderCheckCase{"Change", Operation::Change, {"Change of PIN2 requested", kRefused}},
        // An unblock logs a session failure only around the keypad.
        ReaderCheckCase{"Unblock", Operation::Unblock, {}}),
    NameOfCase());

} // namespace
} // namespace pin_flow
