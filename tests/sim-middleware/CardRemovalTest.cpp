// A card leaving at the worst moment, and what becomes of its sessions and slot events in
// modules that handle removals differently.
#include "SimModuleFixture.h"

#include <future>

namespace simtest {
namespace {

using CardRemovalTest = SimModuleTest;

// Takes the simulated card out at a chosen moment and checks what callers are told afterwards. A
// test either arms a removal with sim_remove_card_at_call, which strikes before or after the nth
// call of a named function, or pulls the card at once with sim_remove_card. It then goes through
// m_p11 to look at slots, tokens and old session handles. One card fills slots 1 and 2, so a
// removal empties both. Arming has to come before the call it counts, and the module text given to
// LoadState decides whether old sessions answer CKR_DEVICE_REMOVED and whether slot events exist.
TEST_F(CardRemovalTest, RemovedBetweenTheTwoSlotListCalls)
{
    struct Case
    {
        const char* name;
        unsigned long nthCall;
        int afterCall;
    };
    const Case cases[] = {
        {"just before the second call", 2, 0},
        {"just after the first call", 1, 1},
    };
    for (const Case& test : cases) {
        // Each case needs the card back: the case before it left both slots empty, and the first
        // count would then be 0 instead of 2.
        ASSERT_EQ(sim_load_demo_state(), 0);
        ASSERT_EQ(sim_remove_card_at_call(0, "C_GetSlotList", test.nthCall, test.afterCall), 0)
            << sim_last_error();
        CK_ULONG count = 0;
        ASSERT_EQ(m_p11->C_GetSlotList(CK_TRUE, nullptr, &count), CKR_OK) << test.name;
        EXPECT_EQ(count, 2u) << test.name;
        // Sized by the first answer, 2, so the second call is a real fetch with a non-null
        // pointer. It has to bring count down from 2 to 0, or the caller would go on to use slots
        // without a card.
        std::vector<CK_SLOT_ID> slots(count, 0);
        EXPECT_EQ(m_p11->C_GetSlotList(CK_TRUE, slots.data(), &count), CKR_OK) << test.name;
        EXPECT_EQ(count, 0u) << test.name;
        CK_TOKEN_INFO info{};
        EXPECT_EQ(m_p11->C_GetTokenInfo(1, &info), CKR_TOKEN_NOT_PRESENT) << test.name;
    }
}

TEST_F(CardRemovalTest, RemovedAfterOpenSessionClosesTheNewSession)
{
    ASSERT_EQ(sim_remove_card_at_call(0, "C_OpenSession", 1, 1), 0) << sim_last_error();
    CK_SESSION_HANDLE session = 0;
    ASSERT_EQ(m_p11->C_OpenSession(1, CKF_SERIAL_SESSION, nullptr, nullptr, &session), CKR_OK);
    // The removal strikes after the call has done its work, so the caller holds CKR_OK and a
    // non-zero handle for a session that is already gone.
    EXPECT_NE(session, 0u);
    CK_TOKEN_INFO info{};
    EXPECT_EQ(m_p11->C_GetTokenInfo(1, &info), CKR_TOKEN_NOT_PRESENT);
    EXPECT_EQ(m_p11->C_GetTokenInfo(2, &info), CKR_TOKEN_NOT_PRESENT);
    // Here the removal closes the session outright, so its handle is unknown even to
    // C_CloseSession.
    EXPECT_EQ(m_p11->C_FindObjectsInit(session, nullptr, 0), CKR_SESSION_HANDLE_INVALID);
    EXPECT_EQ(m_p11->C_CloseSession(session), CKR_SESSION_HANDLE_INVALID);
    CK_SESSION_HANDLE another = 0;
    EXPECT_EQ(m_p11->C_OpenSession(1, CKF_SERIAL_SESSION, nullptr, nullptr, &another),
              CKR_TOKEN_NOT_PRESENT);
}

TEST_F(CardRemovalTest, RemovedJustBeforeOpenSessionLeavesNoToken)
{
    ASSERT_EQ(sim_remove_card_at_call(0, "C_OpenSession", 2, 0), 0) << sim_last_error();
    // The helper makes call 1, on slot 2. The card goes just before call 2, the direct one below.
    OpenSession(2, false);
    CK_SESSION_HANDLE session = 0;
    EXPECT_EQ(m_p11->C_OpenSession(1, CKF_SERIAL_SESSION, nullptr, nullptr, &session),
              CKR_TOKEN_NOT_PRESENT);
    const auto journal = Journal();
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal.back().result, CKR_TOKEN_NOT_PRESENT);
    // The error is the module's own answer for an empty slot, not a planted result, so the journal
    // does not mark it as forced.
    EXPECT_EQ(journal.back().forced, 0);
}

TEST_F(CardRemovalTest, DeadSessionsAnswerDeviceRemovedUntilClosed)
{
    LoadState(R"(
[module]
removed_sessions = device_removed
[reader]
name = Keeping Reader
[card]
)");
    const CK_SESSION_HANDLE pin1 = OpenSession(1, false);
    const CK_SESSION_HANDLE pin2 = OpenSession(2, true);
    ASSERT_EQ(Login(pin1, CKU_USER, "1234"), CKR_OK);
    ASSERT_EQ(sim_remove_card_at_call(0, "C_GetSessionInfo", 1, 1), 0) << sim_last_error();
    CK_SESSION_INFO info{};
    // This call sets off the removal but is answered first, so it still succeeds; the same call
    // right after it does not.
    ASSERT_EQ(m_p11->C_GetSessionInfo(pin1, &info), CKR_OK);

    EXPECT_EQ(m_p11->C_GetSessionInfo(pin1, &info), CKR_DEVICE_REMOVED);
    EXPECT_EQ(m_p11->C_FindObjectsInit(pin1, nullptr, 0), CKR_DEVICE_REMOVED);
    EXPECT_EQ(m_p11->C_Logout(pin1), CKR_DEVICE_REMOVED);
    EXPECT_EQ(Login(pin2, CKU_USER, "123456"), CKR_DEVICE_REMOVED);
    EXPECT_EQ(SetPin(pin2, "123456", "654321"), CKR_DEVICE_REMOVED);
    CK_TOKEN_INFO token{};
    EXPECT_EQ(m_p11->C_GetTokenInfo(1, &token), CKR_TOKEN_NOT_PRESENT);

    // A card put back does not bring them back, nor their login.
    ASSERT_EQ(sim_insert_card(0, nullptr), 0) << sim_last_error();
    EXPECT_EQ(m_p11->C_GetSessionInfo(pin1, &info), CKR_DEVICE_REMOVED);
    // The two dead sessions still have handles to close but no longer count towards the token.
    EXPECT_EQ(TokenInfo(1).ulSessionCount, 0u);
    const CK_SESSION_HANDLE fresh = OpenSession(1, false);
    ASSERT_EQ(m_p11->C_GetSessionInfo(fresh, &info), CKR_OK);
    // In Cryptoki a login covers all of an application's sessions on a token, so a login that had
    // survived would show here as CKS_RO_USER_FUNCTIONS.
    EXPECT_EQ(info.state, CKS_RO_PUBLIC_SESSION);

    // A dead handle can be closed once, and a second close finds nothing. Closing the dead ones
    // must leave the live session on the same card alone.
    EXPECT_EQ(m_p11->C_CloseSession(pin1), CKR_OK);
    EXPECT_EQ(m_p11->C_CloseSession(pin1), CKR_SESSION_HANDLE_INVALID);
    EXPECT_EQ(m_p11->C_CloseSession(pin2), CKR_OK);
    EXPECT_EQ(m_p11->C_GetSessionInfo(fresh, &info), CKR_OK);
}

TEST_F(CardRemovalTest, CardPulledFromAPinpadWhileTheHolderTypesKeepsADeadSession)
{
    LoadState(R"(
[module]
removed_sessions = device_removed
[reader]
name = Keeping Pinpad
pinpad = yes
keypad = digits 1234
[card]
)");
    const CK_SESSION_HANDLE session = OpenSession(1, false);
    // Held before the login starts, so the digits 1234 cannot complete it and C_Login stays
    // blocked. The null PIN asks for entry on the reader.
    ASSERT_EQ(sim_hold_keypad(0), 0);
    auto login = std::async(std::launch::async,
                            [&] { return m_p11->C_Login(session, CKU_USER, nullptr, 0); });
    // Makes sure the login has reached the prompt; a card pulled earlier would test a login begun
    // without a card instead.
    EXPECT_TRUE(WaitUntil([] { return sim_keypad_prompting(0) == 1; }));
    ASSERT_EQ(sim_remove_card(0), 0);
    EXPECT_EQ(login.get(), CKR_DEVICE_REMOVED);
    EXPECT_EQ(m_p11->C_CloseSession(session), CKR_OK);
}

TEST_F(CardRemovalTest, ModuleWithoutSlotEventsShowsRemovalsOnlyInTheSlots)
{
    LoadState("[module]\nslot_events = unsupported\n[reader]\nname = Quiet Reader\n[card]\n");
    CK_SLOT_ID slot = 0;
    EXPECT_EQ(m_p11->C_WaitForSlotEvent(CKF_DONT_BLOCK, &slot, nullptr),
              CKR_FUNCTION_NOT_SUPPORTED);
    ASSERT_EQ(sim_remove_card(0), 0);
    EXPECT_EQ(m_p11->C_WaitForSlotEvent(CKF_DONT_BLOCK, &slot, nullptr),
              CKR_FUNCTION_NOT_SUPPORTED);
    // Without CKF_DONT_BLOCK this call could wait for an event. It has to refuse at once, or the
    // test would hang.
    EXPECT_EQ(m_p11->C_WaitForSlotEvent(0, &slot, nullptr), CKR_FUNCTION_NOT_SUPPORTED);
    CK_SLOT_INFO info{};
    ASSERT_EQ(m_p11->C_GetSlotInfo(1, &info), CKR_OK);
    EXPECT_EQ(info.flags & CKF_TOKEN_PRESENT, 0u);

    EXPECT_EQ(sim_load_state_text("[module]\nslot_events = sometimes\n"), -1);
    EXPECT_STREQ(sim_last_error(), "line 2: expected queued or unsupported");
    EXPECT_EQ(sim_load_state_text("[module]\nremoved_sessions = kept\n"), -1);
    EXPECT_STREQ(sim_last_error(), "line 2: expected closed or device_removed");
}

TEST_F(CardRemovalTest, SchedulingNeedsAReaderAFunctionAndACallFromOne)
{
    LoadState(kTwoReaderState);
    struct Case
    {
        int reader;
        const char* function;
        unsigned long nthCall;
        const char* error;
    };
    // Readers are numbered from 0. The placeholder holds number 2, yet it is refused with the same
    // message as 3, since it is no reader a card could leave.
    const Case cases[] = {
        {0, "C_OpenSessions", 1, "unknown function 'C_OpenSessions'"},
        {0, "C_OpenSession", 0, "calls are counted from 1"},
        {3, "C_OpenSession", 1, "no reader 3"},
        {2, "C_OpenSession", 1, "no reader 2"}, // the hotplug placeholder
        {-1, "C_OpenSession", 1, "no reader -1"},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(sim_remove_card_at_call(test.reader, test.function, test.nthCall, 0), -1)
            << test.error;
        EXPECT_STREQ(sim_last_error(), test.error);
    }
    // A removal scheduled before sim_reset never happens.
    ASSERT_EQ(sim_remove_card_at_call(0, "C_GetSlotInfo", 1, 0), 0);
    // This also leaves the library uninitialised, hence the C_Initialize that follows. The
    // C_GetSlotInfo below is the first since arming, so a removal that had been kept would empty
    // slot 1 before the answer.
    sim_reset();
    ASSERT_EQ(m_p11->C_Initialize(nullptr), CKR_OK);
    CK_SLOT_INFO info{};
    ASSERT_EQ(m_p11->C_GetSlotInfo(1, &info), CKR_OK);
    EXPECT_NE(info.flags & CKF_TOKEN_PRESENT, 0u);
}

} // namespace
} // namespace simtest
