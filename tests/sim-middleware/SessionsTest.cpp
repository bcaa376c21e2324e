// Opening and closing sessions, their state, and what a card removal does to them.
#include "SimModuleFixture.h"

namespace simtest {
namespace {

using SessionsTest = SimModuleTest;

// Gives the session's state, or 0 from the cleared struct when the call fails. 0 is also the value
// of CKS_RO_PUBLIC_SESSION, so a comparison with that state could pass on a dead handle; the check
// on the return code is what reports it.
CK_STATE StateOf(CK_FUNCTION_LIST_PTR p11, CK_SESSION_HANDLE session)
{
    CK_SESSION_INFO info{};
    EXPECT_EQ(p11->C_GetSessionInfo(session, &info), CKR_OK);
    return info.state;
}

TEST_F(SessionsTest, SessionsMustBeSerial)
{
    CK_SESSION_HANDLE session = 0;
    // PKCS#11 requires CKF_SERIAL_SESSION in every open. Leaving it out fails with no other flag
    // and with CKF_RW_SESSION alike, and the handle stays 0.
    EXPECT_EQ(m_p11->C_OpenSession(1, 0, nullptr, nullptr, &session),
              CKR_SESSION_PARALLEL_NOT_SUPPORTED);
    EXPECT_EQ(m_p11->C_OpenSession(1, CKF_RW_SESSION, nullptr, nullptr, &session),
              CKR_SESSION_PARALLEL_NOT_SUPPORTED);
    EXPECT_EQ(session, 0u);
}

TEST_F(SessionsTest, OpenSessionNeedsATokenInAKnownSlot)
{
    LoadState(kTwoReaderState);
    // This leaves slots 1 and 2 without a card, 3 and 4 with one, and 5 as the hotplug
    // placeholder. Slot 9 does not exist and gets an answer of its own, apart from a known slot
    // that is empty.
    ASSERT_EQ(sim_remove_card(0), 0);
    CK_SESSION_HANDLE session = 0;
    EXPECT_EQ(m_p11->C_OpenSession(9, CKF_SERIAL_SESSION, nullptr, nullptr, &session),
              CKR_SLOT_ID_INVALID);
    EXPECT_EQ(m_p11->C_OpenSession(1, CKF_SERIAL_SESSION, nullptr, nullptr, &session),
              CKR_TOKEN_NOT_PRESENT);
    EXPECT_EQ(m_p11->C_OpenSession(5, CKF_SERIAL_SESSION, nullptr, nullptr, &session),
              CKR_TOKEN_NOT_PRESENT);
    // Slot 3 holds a token, so the null handle pointer is the only thing wrong with this call.
    EXPECT_EQ(m_p11->C_OpenSession(3, CKF_SERIAL_SESSION, nullptr, nullptr, nullptr),
              CKR_ARGUMENTS_BAD);
}

TEST_F(SessionsTest, HandlesOfOneKindAreRefusedWhereAnotherBelongs)
{
    const CK_SESSION_HANDLE session = OpenSession(1, true);
    // front() relies on the default card having a certificate that can be found without a login.
    const CK_OBJECT_HANDLE certificate = FindCertificates(session).front();
    const auto slots = SlotList(false);
    // Session handles, object handles and slot ids must not overlap. If a session were numbered 1
    // like its slot, a caller mixing up the two would succeed by accident and the refusals below
    // could not be told from luck.
    for (const CK_SLOT_ID slot : slots) {
        EXPECT_NE(session, slot);
        EXPECT_NE(certificate, slot);
    }
    EXPECT_NE(session, certificate);

    CK_SESSION_INFO info{};
    // A null value pointer asks for the length only, so no buffer is needed and the object handle
    // alone decides the answer.
    CK_ATTRIBUTE label{CKA_LABEL, nullptr, 0};
    for (const CK_SLOT_ID slot : slots) {
        EXPECT_EQ(m_p11->C_GetSessionInfo(slot, &info), CKR_SESSION_HANDLE_INVALID) << slot;
        EXPECT_EQ(Login(slot, CKU_USER, "1234"), CKR_SESSION_HANDLE_INVALID) << slot;
        EXPECT_EQ(m_p11->C_FindObjectsInit(slot, nullptr, 0), CKR_SESSION_HANDLE_INVALID) << slot;
        EXPECT_EQ(m_p11->C_GetAttributeValue(session, slot, &label, 1), CKR_OBJECT_HANDLE_INVALID)
            << slot;
        EXPECT_EQ(m_p11->C_CloseSession(slot), CKR_SESSION_HANDLE_INVALID) << slot;
    }
    EXPECT_EQ(m_p11->C_GetSessionInfo(certificate, &info), CKR_SESSION_HANDLE_INVALID);
    // The right session is passed twice, the second time in the object's place, where it must not
    // be taken for an object.
    EXPECT_EQ(m_p11->C_GetAttributeValue(session, session, &label, 1), CKR_OBJECT_HANDLE_INVALID);
    // Nothing refused touched the session, nor logged anyone in.
    EXPECT_EQ(StateOf(m_p11, session), CKS_RW_PUBLIC_SESSION);
}

TEST_F(SessionsTest, SessionInfoFollowsAccessAndLogin)
{
    const CK_SESSION_HANDLE readOnly = OpenSession(1, false);
    const CK_SESSION_HANDLE readWrite = OpenSession(1, true);
    EXPECT_NE(readOnly, readWrite);

    CK_SESSION_INFO info{};
    ASSERT_EQ(m_p11->C_GetSessionInfo(readWrite, &info), CKR_OK);
    EXPECT_EQ(info.slotID, 1u);
    EXPECT_EQ(info.flags, CKF_SERIAL_SESSION | CKF_RW_SESSION);
    EXPECT_EQ(info.state, CKS_RW_PUBLIC_SESSION);
    EXPECT_EQ(StateOf(m_p11, readOnly), CKS_RO_PUBLIC_SESSION);

    // A login holds for every session of the application with that token.
    ASSERT_EQ(Login(readOnly, CKU_USER, "1234"), CKR_OK);
    EXPECT_EQ(StateOf(m_p11, readOnly), CKS_RO_USER_FUNCTIONS);
    EXPECT_EQ(StateOf(m_p11, readWrite), CKS_RW_USER_FUNCTIONS);
    // The login on slot 1 does not reach slot 2, although both tokens are on the same card.
    EXPECT_EQ(StateOf(m_p11, OpenSession(2, false)), CKS_RO_PUBLIC_SESSION);

    // Both steps are needed before the security officer can log in: the user must be logged out
    // and the read-only session closed.
    ASSERT_EQ(m_p11->C_Logout(readWrite), CKR_OK);
    ASSERT_EQ(m_p11->C_CloseSession(readOnly), CKR_OK);
    ASSERT_EQ(Login(readWrite, CKU_SO, "12345678"), CKR_OK);
    EXPECT_EQ(StateOf(m_p11, readWrite), CKS_RW_SO_FUNCTIONS);
}

TEST_F(SessionsTest, ClosingTheLastSessionEndsTheLogin)
{
    const CK_SESSION_HANDLE first = OpenSession(1, false);
    const CK_SESSION_HANDLE second = OpenSession(1, false);
    ASSERT_EQ(Login(first, CKU_USER, "1234"), CKR_OK);
    ASSERT_EQ(m_p11->C_CloseSession(first), CKR_OK);
    // The session that logged in is closed, yet the login holds as long as another session on the
    // token is open. Only closing the second one ends it, which the newly opened session shows by
    // being public again.
    EXPECT_EQ(StateOf(m_p11, second), CKS_RO_USER_FUNCTIONS);
    ASSERT_EQ(m_p11->C_CloseSession(second), CKR_OK);
    EXPECT_EQ(StateOf(m_p11, OpenSession(1, false)), CKS_RO_PUBLIC_SESSION);
    EXPECT_EQ(m_p11->C_CloseSession(first), CKR_SESSION_HANDLE_INVALID);
}

TEST_F(SessionsTest, CloseAllSessionsClosesOnlyThatSlot)
{
    const CK_SESSION_HANDLE pin1 = OpenSession(1, false);
    const CK_SESSION_HANDLE pin2 = OpenSession(2, false);
    ASSERT_EQ(m_p11->C_CloseAllSessions(1), CKR_OK);
    CK_SESSION_INFO info{};
    // Slots 1 and 2 belong to one card, but closing is done by slot, so the session on slot 2
    // survives.
    EXPECT_EQ(m_p11->C_GetSessionInfo(pin1, &info), CKR_SESSION_HANDLE_INVALID);
    EXPECT_EQ(m_p11->C_GetSessionInfo(pin2, &info), CKR_OK);
    EXPECT_EQ(m_p11->C_CloseAllSessions(7), CKR_SLOT_ID_INVALID);
}

TEST_F(SessionsTest, RemovingACardClosesItsSessionsOnly)
{
    LoadState(kTwoReaderState);
    const CK_SESSION_HANDLE pin1 = OpenSession(1, false);
    const CK_SESSION_HANDLE pin2 = OpenSession(2, true);
    const CK_SESSION_HANDLE otherCard = OpenSession(3, false);
    // The login is made so that the last check means something: after the card is put back, a new
    // session on slot 1 must not still be logged in.
    ASSERT_EQ(Login(pin1, CKU_USER, "1234"), CKR_OK);

    ASSERT_EQ(sim_remove_card(0), 0);
    CK_SESSION_INFO info{};
    // Removing the card from reader 0 ends the sessions on both its slots, read-only and
    // read-write. Whatever the call, their handles are answered as invalid, and closing one is no
    // longer possible.
    EXPECT_EQ(m_p11->C_GetSessionInfo(pin1, &info), CKR_SESSION_HANDLE_INVALID);
    EXPECT_EQ(m_p11->C_FindObjectsInit(pin2, nullptr, 0), CKR_SESSION_HANDLE_INVALID);
    EXPECT_EQ(m_p11->C_CloseSession(pin2), CKR_SESSION_HANDLE_INVALID);
    EXPECT_EQ(m_p11->C_GetSessionInfo(otherCard, &info), CKR_OK);

    // The card put back starts without a login.
    ASSERT_EQ(sim_insert_card(0, nullptr), 0) << sim_last_error();
    EXPECT_EQ(StateOf(m_p11, OpenSession(1, false)), CKS_RO_PUBLIC_SESSION);
}

} // namespace
} // namespace simtest
