// Logins, PIN changes and unblocking, with the counters and flags a card reports.
#include "SimModuleFixture.h"

namespace simtest {
namespace {

// Both masks cut a token's flag word down to the state of one PIN, so a check can compare with
// equality: exactly one stage is set, or 0 for a counter that is still full. Bits such as
// CKF_TOKEN_INITIALIZED travel in the same word and would break an unmasked comparison.
constexpr CK_FLAGS kUserPinState =
    CKF_USER_PIN_COUNT_LOW | CKF_USER_PIN_FINAL_TRY | CKF_USER_PIN_LOCKED;
constexpr CK_FLAGS kSoPinState = CKF_SO_PIN_COUNT_LOW | CKF_SO_PIN_FINAL_TRY | CKF_SO_PIN_LOCKED;

using PinsTest = SimModuleTest;

TEST_F(PinsTest, WrongPinsCountDownThroughTheFlagsUntilLocked)
{
    const CK_SESSION_HANDLE session = OpenSession(1, false);
    struct Step
    {
        CK_RV result;
        CK_FLAGS state;
    };
    // Each row is one more wrong login. Three tries run down as 3 to 2 (count low), 2 to 1 (final
    // try) and 1 to 0 (locked), and each stage must drop the bit of the one before. The try that
    // locks the PIN still answers CKR_PIN_INCORRECT; CKR_PIN_LOCKED comes from the fourth on.
    const Step steps[] = {
        {CKR_PIN_INCORRECT, CKF_USER_PIN_COUNT_LOW},
        {CKR_PIN_INCORRECT, CKF_USER_PIN_FINAL_TRY},
        {CKR_PIN_INCORRECT, CKF_USER_PIN_LOCKED},
        {CKR_PIN_LOCKED, CKF_USER_PIN_LOCKED},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(Login(session, CKU_USER, "9999"), step.result);
        EXPECT_EQ(TokenFlags(1) & kUserPinState, step.state);
    }
    // The right PIN is refused as well once the counter stands at 0, and with the same code as a
    // wrong one.
    EXPECT_EQ(Login(session, CKU_USER, "1234"), CKR_PIN_LOCKED);
    // PIN2 and the PUK keep their own counters.
    EXPECT_EQ(TokenFlags(2) & (kUserPinState | kSoPinState), 0u);
}

TEST_F(PinsTest, RightPinRestoresAllTries)
{
    const CK_SESSION_HANDLE session = OpenSession(2, false);
    // PIN2 has a minimum of six digits, so the wrong value needs six too. A shorter one would be
    // turned away with CKR_PIN_LEN_RANGE and leave the counter alone.
    EXPECT_EQ(Login(session, CKU_USER, "999999"), CKR_PIN_INCORRECT);
    EXPECT_EQ(Login(session, CKU_USER, "999999"), CKR_PIN_INCORRECT);
    EXPECT_EQ(TokenFlags(2) & kUserPinState, CKF_USER_PIN_FINAL_TRY);
    EXPECT_EQ(Login(session, CKU_USER, "123456"), CKR_OK);
    EXPECT_EQ(TokenFlags(2) & kUserPinState, 0u);
    EXPECT_EQ(sim_pin_tries_left(2, SIM_USER_PIN), 3);
}

TEST_F(PinsTest, PukIsOneCounterSeenByBothTokens)
{
    // A login as CKU_SO is refused while the token has a read-only session, hence the read-write
    // one here.
    const CK_SESSION_HANDLE session = OpenSession(1, true);
    EXPECT_EQ(Login(session, CKU_SO, "87654321"), CKR_PIN_INCORRECT);
    EXPECT_EQ(TokenFlags(1) & kSoPinState, CKF_SO_PIN_COUNT_LOW);
    EXPECT_EQ(TokenFlags(2) & kSoPinState, CKF_SO_PIN_COUNT_LOW);
    EXPECT_EQ(TokenFlags(1) & kUserPinState, 0u);
    // The counter is emptied through slot 2 and looked at through slot 1, which holds only if both
    // tokens share one PUK counter. The right PUK then fails in the session on slot 1 too.
    ASSERT_EQ(sim_set_pin(2, SIM_PUK, nullptr, 0), 0);
    EXPECT_EQ(TokenFlags(1) & kSoPinState, CKF_SO_PIN_LOCKED);
    EXPECT_EQ(Login(session, CKU_SO, "12345678"), CKR_PIN_LOCKED);
}

TEST_F(PinsTest, MoreTriesGiveCountLowUntilTheFinalOne)
{
    LoadState("[reader]\nname = R\n[card]\n[token]\npin = 1234\npin_max_tries = 5\n");
    const CK_SESSION_HANDLE session = OpenSession(1, false);
    // With five tries the wrong logins leave 4, 3, 2, 1 and 0. Count low covers everything between
    // full and one left, so it appears three times before the final try and the lock.
    const CK_FLAGS expected[] = {CKF_USER_PIN_COUNT_LOW, CKF_USER_PIN_COUNT_LOW,
                                 CKF_USER_PIN_COUNT_LOW, CKF_USER_PIN_FINAL_TRY,
                                 CKF_USER_PIN_LOCKED};
    for (CK_FLAGS state : expected) {
        EXPECT_EQ(Login(session, CKU_USER, "0000"), CKR_PIN_INCORRECT);
        EXPECT_EQ(TokenFlags(1) & kUserPinState, state);
    }
}

TEST_F(PinsTest, PinsOutsideTheLengthRuleCostNoTry)
{
    const CK_SESSION_HANDLE pin1 = OpenSession(1, true);
    const CK_SESSION_HANDLE pin2 = OpenSession(2, true);
    // The lengths lie just outside the limits: 3 and 13 digits for PIN1, which takes 4 to 12, then
    // 4 digits for PIN2, which needs 6, and further down 7 digits for the PUK.
    EXPECT_EQ(Login(pin1, CKU_USER, "123"), CKR_PIN_LEN_RANGE);
    EXPECT_EQ(Login(pin1, CKU_USER, "1234567890123"), CKR_PIN_LEN_RANGE);
    EXPECT_EQ(Login(pin2, CKU_USER, "1234"), CKR_PIN_LEN_RANGE);
    EXPECT_EQ(SetPin(pin1, "1234", "12"), CKR_PIN_LEN_RANGE);
    // Here the old PIN is wrong and the new one too short. The length answer must win, and the
    // wrong "9999" must not be counted, or the flag check below would find CKF_USER_PIN_COUNT_LOW.
    EXPECT_EQ(SetPin(pin1, "9999", "12"), CKR_PIN_LEN_RANGE);
    EXPECT_EQ(Login(pin2, CKU_SO, "1234567"), CKR_PIN_LEN_RANGE);
    EXPECT_EQ(TokenFlags(1) & (kUserPinState | kSoPinState), 0u);
    EXPECT_EQ(TokenFlags(2) & (kUserPinState | kSoPinState), 0u);

    // InitPin is reserved for the security officer, so the length rule for a new PIN can only be
    // reached after this login.
    ASSERT_EQ(Login(pin1, CKU_SO, "12345678"), CKR_OK);
    EXPECT_EQ(InitPin(pin1, "1"), CKR_PIN_LEN_RANGE);
    EXPECT_EQ(InitPin(pin1, "1234567890123"), CKR_PIN_LEN_RANGE);
}

TEST_F(PinsTest, LoginStateIsCheckedAsATokenDoes)
{
    const CK_SESSION_HANDLE readOnly = OpenSession(1, false);
    const CK_SESSION_HANDLE readWrite = OpenSession(1, true);
    // 7 is none of the user types PKCS#11 defines.
    EXPECT_EQ(Login(readWrite, 7, "1234"), CKR_USER_TYPE_INVALID);
    // The PUK is right, but the read-only session opened above stands in the way: a security
    // officer's login needs every session on the token to be read-write.
    EXPECT_EQ(Login(readWrite, CKU_SO, "12345678"), CKR_SESSION_READ_ONLY_EXISTS);
    EXPECT_EQ(m_p11->C_Logout(readWrite), CKR_USER_NOT_LOGGED_IN);
    ASSERT_EQ(Login(readOnly, CKU_USER, "1234"), CKR_OK);
    EXPECT_EQ(Login(readWrite, CKU_USER, "1234"), CKR_USER_ALREADY_LOGGED_IN);
    EXPECT_EQ(Login(readWrite, CKU_SO, "12345678"), CKR_USER_ANOTHER_ALREADY_LOGGED_IN);
    // The login was made through readOnly and is ended through readWrite, because it belongs to
    // the token and not to a session. The second logout therefore finds nobody logged in.
    EXPECT_EQ(m_p11->C_Logout(readWrite), CKR_OK);
    EXPECT_EQ(m_p11->C_Logout(readOnly), CKR_USER_NOT_LOGGED_IN);

    // Closing the read-only session removes what blocked the officer's login above. The rule then
    // works the other way round: while the officer is logged in, no read-only session may be
    // opened.
    ASSERT_EQ(m_p11->C_CloseSession(readOnly), CKR_OK);
    ASSERT_EQ(Login(readWrite, CKU_SO, "12345678"), CKR_OK);
    CK_SESSION_HANDLE another = 0;
    EXPECT_EQ(m_p11->C_OpenSession(1, CKF_SERIAL_SESSION, nullptr, nullptr, &another),
              CKR_SESSION_READ_WRITE_SO_EXISTS);
    EXPECT_EQ(Login(readWrite, CKU_USER, "1234"), CKR_USER_ANOTHER_ALREADY_LOGGED_IN);
    // The officer is still logged in, so a user login would normally answer
    // CKR_USER_ANOTHER_ALREADY_LOGGED_IN. A null PIN with a length of 4 has to be caught before
    // that check.
    EXPECT_EQ(m_p11->C_Login(readWrite, CKU_USER, nullptr, 4), CKR_ARGUMENTS_BAD);
    EXPECT_EQ(Login(readWrite + 1000, CKU_USER, "1234"), CKR_SESSION_HANDLE_INVALID);
}

TEST_F(PinsTest, PukUnblocksALockedPin)
{
    ASSERT_EQ(sim_set_pin(2, SIM_USER_PIN, nullptr, 0), 0);
    ASSERT_EQ(TokenFlags(2) & kUserPinState, CKF_USER_PIN_LOCKED);
    const CK_SESSION_HANDLE session = OpenSession(2, true);
    ASSERT_EQ(Login(session, CKU_SO, "12345678"), CKR_OK);
    EXPECT_EQ(InitPin(session, "654321"), CKR_OK);
    // The officer has to log out first, or the user logins below would answer
    // CKR_USER_ANOTHER_ALREADY_LOGGED_IN and say nothing about the new PIN.
    EXPECT_EQ(m_p11->C_Logout(session), CKR_OK);

    EXPECT_EQ(TokenFlags(2) & kUserPinState, 0u);
    // InitPin replaced the value as well as refilling the counter, so the former PIN now counts as
    // a wrong one.
    EXPECT_EQ(Login(session, CKU_USER, "123456"), CKR_PIN_INCORRECT);
    EXPECT_EQ(Login(session, CKU_USER, "654321"), CKR_OK);
    // PIN1 lives on the other token and is untouched.
    EXPECT_EQ(Login(OpenSession(1, false), CKU_USER, "1234"), CKR_OK);
}

TEST_F(PinsTest, InitPinNeedsTheSecurityOfficer)
{
    const CK_SESSION_HANDLE session = OpenSession(1, true);
    EXPECT_EQ(InitPin(session, "4321"), CKR_USER_NOT_LOGGED_IN);
    ASSERT_EQ(Login(session, CKU_USER, "1234"), CKR_OK);
    // A user login does not help: the answer is the same as with nobody logged in, because only
    // the security officer counts here.
    EXPECT_EQ(InitPin(session, "4321"), CKR_USER_NOT_LOGGED_IN);
}

TEST_F(PinsTest, SetPinChangesThePinOfWhoeverIsLoggedIn)
{
    const CK_SESSION_HANDLE readOnly = OpenSession(1, false);
    EXPECT_EQ(SetPin(readOnly, "1234", "5678"), CKR_SESSION_READ_ONLY);
    ASSERT_EQ(m_p11->C_CloseSession(readOnly), CKR_OK);

    const CK_SESSION_HANDLE session = OpenSession(1, true);
    // With nobody logged in, SetPin works on the user PIN. Its old value is checked like a login:
    // a wrong one costs a try and the right one refills the counter.
    EXPECT_EQ(SetPin(session, "4321", "5678"), CKR_PIN_INCORRECT);
    EXPECT_EQ(TokenFlags(1) & kUserPinState, CKF_USER_PIN_COUNT_LOW);
    EXPECT_EQ(SetPin(session, "1234", "5678"), CKR_OK);
    EXPECT_EQ(TokenFlags(1) & kUserPinState, 0u);

    ASSERT_EQ(Login(session, CKU_USER, "5678"), CKR_OK);
    EXPECT_EQ(SetPin(session, "5678", "24680"), CKR_OK);
    ASSERT_EQ(m_p11->C_Logout(session), CKR_OK);
    EXPECT_EQ(Login(session, CKU_USER, "24680"), CKR_OK);
    ASSERT_EQ(m_p11->C_Logout(session), CKR_OK);

    ASSERT_EQ(Login(session, CKU_SO, "12345678"), CKR_OK);
    // The same call now changes the PUK, because the security officer is the one logged in.
    EXPECT_EQ(SetPin(session, "12345678", "87654321"), CKR_OK);
    ASSERT_EQ(m_p11->C_Logout(session), CKR_OK);
    EXPECT_EQ(Login(session, CKU_SO, "87654321"), CKR_OK);
}

TEST_F(PinsTest, ForcedFlagsAreReportedAsGivenWhilePinsKeepWorking)
{
    const CK_FLAGS odd = CKF_USER_PIN_LOCKED | CKF_USER_PIN_FINAL_TRY;
    ASSERT_EQ(sim_force_token_flags(1, odd), 0);
    // The whole word is compared, without a mask: the forced value replaces even
    // CKF_TOKEN_INITIALIZED. The two PIN bits in it do not occur together in the countdown tests
    // above, and the login below shows that the real counter is not affected.
    EXPECT_EQ(TokenFlags(1), odd);
    EXPECT_EQ(TokenFlags(2) & kUserPinState, 0u);
    EXPECT_EQ(Login(OpenSession(1, false), CKU_USER, "1234"), CKR_OK);
    ASSERT_EQ(sim_clear_forced_token_flags(1), 0);
    EXPECT_EQ(TokenFlags(1) & odd, 0u);
    EXPECT_EQ(sim_force_token_flags(9, odd), -1);
}

TEST_F(PinsTest, ForcedBitsChangeOnlyThemselves)
{
    LoadState(kTwoReaderState);
    constexpr CK_SLOT_ID kPinpadSlot = 3;
    // The second argument names bits to set, the third bits to clear. Slot 3 is the first slot of
    // the second reader in kTwoReaderState, since the plain reader takes 1 and 2.
    ASSERT_EQ(sim_force_token_flag_bits(kPinpadSlot, CKF_USER_PIN_FINAL_TRY, 0), 0);
    const CK_FLAGS live = CKF_TOKEN_INITIALIZED | CKF_USER_PIN_INITIALIZED | CKF_LOGIN_REQUIRED |
                          CKF_PROTECTED_AUTHENTICATION_PATH;
    EXPECT_EQ(TokenFlags(kPinpadSlot), live | CKF_USER_PIN_FINAL_TRY);
    // The rest stays live: a wrong PUK shows at once.
    EXPECT_EQ(Login(OpenSession(kPinpadSlot, true), CKU_SO, "87654321"), CKR_PIN_INCORRECT);
    EXPECT_EQ(TokenFlags(kPinpadSlot), live | CKF_USER_PIN_FINAL_TRY | CKF_SO_PIN_COUNT_LOW);
    EXPECT_EQ(TokenFlags(kPinpadSlot + 1) & kUserPinState, 0u);

    // Forcings add up; a later one wins for a bit both name.
    ASSERT_EQ(sim_force_token_flag_bits(kPinpadSlot, 0, CKF_PROTECTED_AUTHENTICATION_PATH), 0);
    // This sets the locked bit and clears the final-try bit that the first call had set. The
    // pinpad bit cleared just before stays cleared, and the count-low bit from the wrong PUK still
    // comes through from the live counter.
    ASSERT_EQ(sim_force_token_flag_bits(kPinpadSlot, CKF_USER_PIN_LOCKED, CKF_USER_PIN_FINAL_TRY),
              0);
    EXPECT_EQ(TokenFlags(kPinpadSlot), (live & ~CKF_PROTECTED_AUTHENTICATION_PATH) |
                                           CKF_USER_PIN_LOCKED | CKF_SO_PIN_COUNT_LOW);
    // Over a whole forced word as well.
    ASSERT_EQ(sim_force_token_flags(kPinpadSlot, CKF_TOKEN_INITIALIZED), 0);
    // The forced word replaces the live flags, so CKF_SO_PIN_COUNT_LOW is gone, and the forced
    // bits are then laid over that word: CKF_TOKEN_INITIALIZED gains CKF_USER_PIN_LOCKED although
    // the word itself lacks it.
    EXPECT_EQ(TokenFlags(kPinpadSlot), CKF_TOKEN_INITIALIZED | CKF_USER_PIN_LOCKED);

    ASSERT_EQ(sim_clear_forced_token_flags(kPinpadSlot), 0);
    // Clearing drops the bit forcings and the forced word together. The count-low bit is back
    // because the wrong PUK really was counted.
    EXPECT_EQ(TokenFlags(kPinpadSlot), live | CKF_SO_PIN_COUNT_LOW);

    EXPECT_EQ(sim_force_token_flag_bits(kPinpadSlot, CKF_USER_PIN_LOCKED, CKF_USER_PIN_LOCKED), -1);
    EXPECT_STREQ(sim_last_error(), "a flag cannot be both set and cleared");
    EXPECT_EQ(sim_force_token_flag_bits(9, CKF_USER_PIN_LOCKED, 0), -1);
    EXPECT_STREQ(sim_last_error(), "no token in slot 9");
    // Neither refused call may leave part of its forcing behind.
    EXPECT_EQ(TokenFlags(kPinpadSlot), live | CKF_SO_PIN_COUNT_LOW);
}

TEST_F(PinsTest, ControlSetsPinValuesAndCountersWithinTheRules)
{
    // The last argument is the number of tries left: 1 must show at once as the final try, with
    // the new value usable.
    ASSERT_EQ(sim_set_pin(1, SIM_USER_PIN, "2468", 1), 0);
    EXPECT_EQ(TokenFlags(1) & kUserPinState, CKF_USER_PIN_FINAL_TRY);
    EXPECT_EQ(Login(OpenSession(1, false), CKU_USER, "2468"), CKR_OK);
    EXPECT_EQ(sim_set_pin(1, SIM_USER_PIN, "12", -1), -1);
    EXPECT_STREQ(sim_last_error(), "the value does not fit the PIN's length rule");
    // 4 is more than the PUK's three tries, so the call fails and the counter stays at 3 instead
    // of being cut to fit.
    EXPECT_EQ(sim_set_pin(1, SIM_PUK, nullptr, 4), -1);
    EXPECT_EQ(sim_pin_tries_left(1, SIM_PUK), 3);
}

} // namespace
} // namespace simtest
