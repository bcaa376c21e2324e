// A module that never says stop, for the program's loops that run while it answers CKR_OK.
#include "SimModuleFixture.h"

namespace simtest {
namespace {

class EndlessAnswersTest : public SimModuleTest
{
protected:
    CK_RV PollEvent(CK_SLOT_ID& slot)
    {
        return m_p11->C_WaitForSlotEvent(CKF_DONT_BLOCK, &slot, nullptr);
    }

    // The handles the next n C_FindObjects calls of a started search give, one at a time;
    // 0 for a call that gives none.
    void StartSearch(CK_SESSION_HANDLE session, CK_OBJECT_CLASS wanted)
    {
        CK_ATTRIBUTE pattern[] = {{CKA_CLASS, &wanted, sizeof wanted}};
        ASSERT_EQ(m_p11->C_FindObjectsInit(session, pattern, 1), CKR_OK);
    }

    std::vector<CK_OBJECT_HANDLE> NextFound(CK_SESSION_HANDLE session, int calls)
    {
        std::vector<CK_OBJECT_HANDLE> found;
        for (int call = 0; call < calls; ++call) {
            CK_OBJECT_HANDLE handle = 0;
            CK_ULONG count = 0;
            EXPECT_EQ(m_p11->C_FindObjects(session, &handle, 1, &count), CKR_OK);
            found.push_back(count == 1 ? handle : 0);
        }
        return found;
    }
};

TEST_F(EndlessAnswersTest, SlotEventsComeAfterTheRealOnesUntilTurnedOff)
{
    ASSERT_EQ(sim_remove_card(0), 0) << sim_last_error();
    ASSERT_EQ(sim_set_endless(7, 0), 0);

    std::vector<CK_SLOT_ID> slots;
    for (int call = 0; call < 5; ++call) {
        CK_SLOT_ID slot = 0;
        ASSERT_EQ(PollEvent(slot), CKR_OK);
        slots.push_back(slot);
    }
    // The removal's two real events first, then the endless one.
    EXPECT_EQ(slots, (std::vector<CK_SLOT_ID>{1, 2, 7, 7, 7}));

    ASSERT_EQ(sim_set_endless(0, 0), 0);
    CK_SLOT_ID slot = 0;
    EXPECT_EQ(PollEvent(slot), CKR_NO_EVENT);
}

TEST_F(EndlessAnswersTest, SearchGivesItsLastObjectAgainInsteadOfEnding)
{
    ASSERT_EQ(sim_set_endless(0, 1), 0);
    // The signature application holds one certificate.
    const CK_SESSION_HANDLE session = OpenSession(2, false);
    StartSearch(session, CKO_CERTIFICATE);
    const auto found = NextFound(session, 4);
    ASSERT_NE(found[0], 0u);
    EXPECT_EQ(found, (std::vector<CK_OBJECT_HANDLE>(4, found[0])));
    EXPECT_EQ(m_p11->C_FindObjectsFinal(session), CKR_OK);
}

TEST_F(EndlessAnswersTest, SearchThatFoundNothingStillEnds)
{
    ASSERT_EQ(sim_set_endless(0, 1), 0);
    const CK_SESSION_HANDLE session = OpenSession(1, false);
    StartSearch(session, CKO_DATA);
    EXPECT_EQ(NextFound(session, 2), (std::vector<CK_OBJECT_HANDLE>{0, 0}));
}

TEST_F(EndlessAnswersTest, ResetEndsBoth)
{
    ASSERT_EQ(sim_set_endless(1, 1), 0);
    sim_reset();
    ASSERT_EQ(m_p11->C_Initialize(nullptr), CKR_OK);
    CK_SLOT_ID slot = 0;
    EXPECT_EQ(PollEvent(slot), CKR_NO_EVENT);
    const CK_SESSION_HANDLE session = OpenSession(2, false);
    StartSearch(session, CKO_CERTIFICATE);
    const auto found = NextFound(session, 2);
    EXPECT_NE(found[0], 0u);
    EXPECT_EQ(found[1], 0u);
}

} // namespace
} // namespace simtest
