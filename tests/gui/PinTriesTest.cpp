// The tries a PIN dialog offers, and the PINs and PUKs that count as blocked, as the card's
// token flags tell them, for the change and the unblock. Every flag combination is forced on
// the token while the card's counters stay full; the holder then cancels the dialog. A
// blocked PIN or PUK is told on a pinpad reader too, without the pinpad dialog.

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CaseName.h"
#include "PinFlowFixture.h"

namespace pin_flow {
namespace {

using Lines = std::vector<std::string>;

struct TriesCase
{
    const char* name;
    Operation operation;
    bool isPin2;
    CK_FLAGS flags;
    const char* tries;   // the dialog's tries label; null: blocked, no dialog
    const char* blocked; // the box of a blocked PIN or PUK
    bool pinpad = false; // the card in a reader with a keypad
};

void PrintTo(const TriesCase& c, std::ostream* out)
{
    *out << c.name;
}

class PinTriesTest : public PinFlowTest, public ::testing::WithParamInterface<TriesCase>
{
};

TEST_P(PinTriesTest, TheDialogOffersTheTriesTheFlagsTellOrTheBlockedBoxComesInstead)
{
    const TriesCase& c = GetParam();
    Connect(c.pinpad);
    ASSERT_EQ(sim_force_token_flag_bits(PinSlot(c.isPin2), c.flags, 0), 0) << sim_last_error();
    std::string tries;
    Lines logAtTheBox;

    // A pinpad dialog, not expected here, would fail the test.
    WithDialogs([&] { Start(c.operation, c.isPin2); },
                {c.tries
                     ? CancelKeyboardDialog(c.operation, &tries)
                     : Expect(ExpectError(c.blocked, [&] { logAtTheBox = NewLogMessages(); }))});

    EXPECT_EQ(tries, c.tries ? c.tries : "");
    // The second call reads the state again for the page's tries line.
    const Lines read = {"C_GetTokenInfo", "C_GetTokenInfo"};
    EXPECT_EQ(Calls(), c.isPin2 ? AfterReaderCheck(read) : read);
    if (c.operation == Operation::Unblock) {
        EXPECT_EQ(NewLogMessages(), Lines{}) << "an unblock cancelled or refused logs nothing";
        return;
    }
    const std::string requested =
        std::string("Change of ") + (c.isPin2 ? "PIN2" : "PIN1") + " requested";
    if (c.tries) {
        EXPECT_EQ(NewLogMessages(), (Lines{requested, "Request canceled by user"}));
        return;
    }
    // The holder reads it before the log does.
    EXPECT_EQ(logAtTheBox, Lines{requested}) << "logged before the box";
    EXPECT_EQ(NewLogMessages(), (Lines{requested, c.blocked}));
}

constexpr CK_FLAGS kFinal = CKF_USER_PIN_FINAL_TRY;
constexpr CK_FLAGS kLow = CKF_USER_PIN_COUNT_LOW;
constexpr CK_FLAGS kLocked = CKF_USER_PIN_LOCKED;
constexpr CK_FLAGS kPukFinal = CKF_SO_PIN_FINAL_TRY;
constexpr CK_FLAGS kPukLow = CKF_SO_PIN_COUNT_LOW;
constexpr CK_FLAGS kPukLocked = CKF_SO_PIN_LOCKED;

INSTANTIATE_TEST_SUITE_P(
    Flags, PinTriesTest,
    ::testing::Values(
        TriesCase{"ChangeNothingLow", Operation::Change, false, 0, "PIN1 Tries Left = 3", nullptr},
        TriesCase{"ChangeCountLow", Operation::Change, true, kLow, "PIN2 Tries Left = 2", nullptr},
        TriesCase{"ChangeFinalTry", Operation::Change, false, kFinal, "PIN1 Tries Left = 1",
                  nullptr},
        TriesCase{"ChangeFinalTryWithLocked", Operation::Change, false, kFinal | kLocked,
                  "PIN1 Tries Left = 1", nullptr},
        TriesCase{"ChangeCountLowWithLocked", Operation::Change, true, kLow | kLocked,
                  "PIN2 Tries Left = 2", nullptr},
        TriesCase{"ChangeLockedPin1", Operation::Change, false, kLocked, nullptr,
                  "PIN1 of the card is blocked"},
        TriesCase{"ChangeLockedPin2", Operation::Change, true, kLocked, nullptr,
                  "PIN2 of the card is blocked"},
        // The PUK's own flags are no concern of a change, nor the PIN's of an unblock.
        TriesCase{"ChangeWithThePukLocked", Operation::Change, false, kPukLocked,
                  "PIN1 Tries Left = 3", nullptr},
        TriesCase{"UnblockWithThePinLocked", Operation::Unblock, false, kLocked,
                  "PUK Tries Left = 3", nullptr},
        TriesCase{"UnblockPukCountLow", Operation::Unblock, true, kPukLow, "PUK Tries Left = 2",
                  nullptr},
        TriesCase{"UnblockPukFinalTryWithLocked", Operation::Unblock, false, kPukFinal | kPukLocked,
                  "PUK Tries Left = 1", nullptr},
        TriesCase{"UnblockPukCountLowWithLocked", Operation::Unblock, false, kPukLow | kPukLocked,
                  "PUK Tries Left = 2", nullptr},
        TriesCase{"UnblockPukLocked", Operation::Unblock, true, kPukLocked, nullptr,
                  "PUK of the card is blocked"},
        TriesCase{"ChangeLockedPin2OnAPinPadReader", Operation::Change, true, kLocked, nullptr,
                  "PIN2 of the card is blocked", true},
        TriesCase{"UnblockPukLockedOnAPinPadReader", Operation::Unblock, false, kPukLocked, nullptr,
                  "PUK of the card is blocked", true}),
    NameOfCase());

// A token that cannot tell its state: C_GetTokenInfo fails once, on a pinpad reader whose card
// has a single try left. The keyboard dialog comes with the usual three tries; a second look
// at the token would have found the last try and the keypad.
struct UnknownStateCase
{
    const char* name;
    Operation operation;
    SimPinKind lowered;
    const char* tries;
    Lines log;
};

void PrintTo(const UnknownStateCase& c, std::ostream* out)
{
    *out << c.name;
}

class UnknownTokenStateTest : public PinFlowTest,
                              public ::testing::WithParamInterface<UnknownStateCase>
{
};

TEST_P(UnknownTokenStateTest, OffersTheKeyboardWithThreeTriesFromOneLookAtTheToken)
{
    const UnknownStateCase& c = GetParam();
    Connect(true);
    ASSERT_EQ(sim_set_pin(Pin1Slot(), c.lowered, nullptr, 1), 0) << sim_last_error();
    ASSERT_EQ(sim_force_result("C_GetTokenInfo", 1, CKR_DEVICE_ERROR), 0) << sim_last_error();
    std::string tries;

    WithDialogs([&] { Start(c.operation, false); }, {CancelKeyboardDialog(c.operation, &tries)});

    EXPECT_EQ(tries, c.tries);
    EXPECT_EQ(Calls(), (Lines{"C_GetTokenInfo", "C_GetTokenInfo"}));
    EXPECT_EQ(NewLogMessages(), c.log);
}

INSTANTIATE_TEST_SUITE_P(
    Tokens, UnknownTokenStateTest,
    ::testing::Values(UnknownStateCase{"Change",
                                       Operation::Change,
                                       SIM_USER_PIN,
                                       "PIN1 Tries Left = 3",
                                       {"Change of PIN1 requested", "Request canceled by user"}},
                      UnknownStateCase{
                          "Unblock", Operation::Unblock, SIM_PUK, "PUK Tries Left = 3", {}}),
    NameOfCase());

// A card that describes a PIN's last tries with the low-count flag and keeps it when the PIN
// locks: the dialog still offers 2 tries, and the card's own answer tells the holder.
TEST_F(PinTriesTest, ACumulativeCardsLockedPinIsToldByTheCardsAnswer)
{
    Connect(false, "pin_flags = cumulative\n");
    ASSERT_EQ(sim_set_pin(Pin1Slot(), SIM_USER_PIN, nullptr, 0), 0);
    std::string tries;

    WithDialogs([&] { Start(Operation::Change, false); },
                {TypeAndConfirm(Operation::Change, kPin1, "4321", &tries),
                 Expect(ExpectError("The PIN1 of the card is locked."))});

    EXPECT_EQ(tries, "PIN1 Tries Left = 2");
    EXPECT_EQ(NewLogMessages(),
              (Lines{"Change of PIN1 requested", "The PIN1 of the card is locked."}));
}

} // namespace
} // namespace pin_flow
