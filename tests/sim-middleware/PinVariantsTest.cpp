// Where card middleware differs in PIN handling: how the token flags describe a counter,
// when the PUK reaches the card, and what a PIN of a length outside the rule gets.
#include "SimModuleFixture.h"

namespace simtest {
namespace {

constexpr CK_FLAGS kUserPinState =
    CKF_USER_PIN_COUNT_LOW | CKF_USER_PIN_FINAL_TRY | CKF_USER_PIN_LOCKED;
constexpr CK_FLAGS kSoPinState = CKF_SO_PIN_COUNT_LOW | CKF_SO_PIN_FINAL_TRY | CKF_SO_PIN_LOCKED;

// One reader holding a card whose [card] section has these keys besides the defaults.
std::string CardState(const std::string& cardKeys)
{
    return "[reader]\nname = Variant Reader\n[card]\n" + cardKeys + "\n";
}

using PinVariantsTest = SimModuleTest;

TEST_F(PinVariantsTest, FlagStylesDescribeTheCounterTheirOwnWay)
{
    constexpr CK_FLAGS kLow = CKF_USER_PIN_COUNT_LOW;
    constexpr CK_FLAGS kFinal = CKF_USER_PIN_FINAL_TRY;
    constexpr CK_FLAGS kLocked = CKF_USER_PIN_LOCKED;
    struct Case
    {
        const char* style;
        CK_FLAGS byTriesLeft[4]; // 3, 2, 1 and 0 tries left
    };
    const Case cases[] = {
        {"exclusive", {0, kLow, kFinal, kLocked}},
        {"cumulative", {0, kLow, kLow | kFinal, kLow | kLocked}},
        {"count_only", {0, kLow, kLow, kLow}},
        {"final_at_zero", {0, kLow, kFinal, kFinal}},
    };
    for (const Case& test : cases) {
        LoadState(CardState(std::string("pin_flags = ") + test.style));
        const CK_SESSION_HANDLE session = OpenSession(1, true);
        for (int triesLeft = 3; triesLeft >= 0; --triesLeft) {
            const CK_FLAGS expected = test.byTriesLeft[3 - triesLeft];
            EXPECT_EQ(TokenFlags(1) & kUserPinState, expected)
                << test.style << ", " << triesLeft << " tries left";
            // The PUK is described in the same style, with the SO flags.
            ASSERT_EQ(sim_set_pin(1, SIM_PUK, nullptr, triesLeft), 0);
            EXPECT_EQ(TokenFlags(1) & kSoPinState, expected << 4)
                << test.style << ", PUK with " << triesLeft << " tries left";
            if (triesLeft > 0) {
                EXPECT_EQ(Login(session, CKU_USER, "9999"), CKR_PIN_INCORRECT) << test.style;
            }
        }
        // Whatever the flags say, the card refuses a PIN whose tries are used up.
        EXPECT_EQ(Login(session, CKU_USER, "1234"), CKR_PIN_LOCKED) << test.style;
        EXPECT_EQ(Login(session, CKU_SO, "12345678"), CKR_PIN_LOCKED) << test.style;
    }
}

TEST_F(PinVariantsTest, PukCheckedAtInitPinIsOnlyNotedAtLogin)
{
    LoadState(CardState("puk_checked_at = init_pin"));
    const CK_SESSION_HANDLE session = OpenSession(1, true);
    EXPECT_EQ(Login(session, CKU_SO, "87654321"), CKR_OK);
    EXPECT_EQ(sim_pin_tries_left(1, SIM_PUK), 3);
    // The new PIN is judged before the PUK goes to the card.
    EXPECT_EQ(InitPin(session, "12"), CKR_PIN_LEN_RANGE);
    EXPECT_EQ(sim_pin_tries_left(1, SIM_PUK), 3);
    EXPECT_EQ(InitPin(session, "4321"), CKR_PIN_INCORRECT);
    EXPECT_EQ(sim_pin_tries_left(1, SIM_PUK), 2);
    EXPECT_EQ(TokenFlags(1) & kSoPinState, CKF_SO_PIN_COUNT_LOW);
    ASSERT_EQ(m_p11->C_Logout(session), CKR_OK);
    // PIN1 kept its value.
    ASSERT_EQ(Login(session, CKU_USER, "1234"), CKR_OK);
    ASSERT_EQ(m_p11->C_Logout(session), CKR_OK);

    EXPECT_EQ(Login(session, CKU_SO, "12345678"), CKR_OK);
    EXPECT_EQ(InitPin(session, "4321"), CKR_OK);
    EXPECT_EQ(sim_pin_tries_left(1, SIM_PUK), 3);
    ASSERT_EQ(m_p11->C_Logout(session), CKR_OK);
    EXPECT_EQ(Login(session, CKU_USER, "4321"), CKR_OK);
}

TEST_F(PinVariantsTest, PukCheckedAtInitPinAnswersLockedThere)
{
    LoadState(CardState("puk_checked_at = init_pin\npuk_tries = 0"));
    const CK_SESSION_HANDLE session = OpenSession(2, true);
    EXPECT_EQ(Login(session, CKU_SO, "12345678"), CKR_OK);
    EXPECT_EQ(InitPin(session, "654321"), CKR_PIN_LOCKED);
    // A PUK of a length outside its rule is refused at once, as ever.
    ASSERT_EQ(m_p11->C_Logout(session), CKR_OK);
    EXPECT_EQ(Login(session, CKU_SO, "1234567"), CKR_PIN_LEN_RANGE);
    EXPECT_EQ(Login(OpenSession(2, false), CKU_USER, "123456"), CKR_OK);
}

TEST_F(PinVariantsTest, WrongLengthSeenByTheCardCostsATry)
{
    LoadState(CardState("wrong_length = pin_incorrect"));
    const CK_SESSION_HANDLE pin1 = OpenSession(1, true);
    const CK_SESSION_HANDLE pin2 = OpenSession(2, true);
    struct Case
    {
        const char* name;
        CK_SESSION_HANDLE session;
        CK_USER_TYPE user;
        const char* pin;
        CK_SLOT_ID slot;
        SimPinKind kind;
    };
    const Case cases[] = {
        {"PIN1 too short", pin1, CKU_USER, "123", 1, SIM_USER_PIN},
        {"PIN1 too long", pin1, CKU_USER, "1234567890123", 1, SIM_USER_PIN},
        {"PIN2 of PIN1's length", pin2, CKU_USER, "1234", 2, SIM_USER_PIN},
        {"PUK too short", pin2, CKU_SO, "1234567", 2, SIM_PUK},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(Login(test.session, test.user, test.pin), CKR_PIN_INCORRECT) << test.name;
        EXPECT_EQ(sim_pin_tries_left(test.slot, test.kind), 2) << test.name;
        ASSERT_EQ(sim_set_pin(test.slot, test.kind, nullptr, 3), 0);
    }
    // The old PIN of a change reaches the card too; a new PIN that breaks the rule does not.
    EXPECT_EQ(SetPin(pin1, "12", "5678"), CKR_PIN_INCORRECT);
    EXPECT_EQ(sim_pin_tries_left(1, SIM_USER_PIN), 2);
    EXPECT_EQ(SetPin(pin1, "1234", "12"), CKR_PIN_LEN_RANGE);
    EXPECT_EQ(sim_pin_tries_left(1, SIM_USER_PIN), 2);
}

TEST_F(PinVariantsTest, ChoicesOutsideTheListAreRefused)
{
    struct Case
    {
        const char* keys;
        const char* error;
    };
    const Case cases[] = {
        {"pin_flags = loose",
         "line 4: expected exclusive, cumulative, count_only or final_at_zero"},
        {"puk_checked_at = never", "line 4: expected login or init_pin"},
        {"wrong_length = ignored", "line 4: expected pin_len_range or pin_incorrect"},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(sim_load_state_text(CardState(test.keys).c_str()), -1) << test.keys;
        EXPECT_STREQ(sim_last_error(), test.error);
    }
}

} // namespace
} // namespace simtest
