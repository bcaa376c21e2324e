// Forced results, the call journal and overlap detection.
#include "SimModuleFixture.h"

#include <cstring>
#include <thread>

namespace simtest {
namespace {

using ControlTest = SimModuleTest;

// Checks the simulator's control functions: planted results and counts, the call journal, and the
// flag raised when two calls run at the same time. A test arms an answer with one of the sim_force
// functions, makes the Cryptoki calls, and compares what the caller got with what Journal()
// recorded. Call numbers count from the moment of arming, and a planted answer serves one call.
// Tests that index the journal from the front clear it first, after any helper calls that are not
// under test, so that entry 0 is the first call of interest.
TEST_F(ControlTest, ForcedNthCallReturnsTheValueAndDoesNothingElse)
{
    ASSERT_EQ(sim_force_result("C_GetSlotInfo", 2, CKR_DEVICE_ERROR), 0);
    CK_SLOT_INFO info{};
    EXPECT_EQ(m_p11->C_GetSlotInfo(1, &info), CKR_OK);
    // A known pattern makes any write by the forced call visible. The flags field is eight bytes
    // wide, hence 0xAB eight times in the check.
    std::memset(&info, 0xAB, sizeof info);
    EXPECT_EQ(m_p11->C_GetSlotInfo(1, &info), CKR_DEVICE_ERROR);
    EXPECT_EQ(info.flags, static_cast<CK_FLAGS>(0xABABABABABABABABull));
    // The third call is normal again, because the forced answer was used up by the second.
    EXPECT_EQ(m_p11->C_GetSlotInfo(1, &info), CKR_OK);
}

TEST_F(ControlTest, ForcedLoginLeavesTheCounterAndTheLoginAlone)
{
    ASSERT_EQ(sim_force_result("C_Login", 1, CKR_PIN_INCORRECT), 0);
    const CK_SESSION_HANDLE session = OpenSession(1, false);
    // 1234 is the right PIN for slot 1, so the refusal is purely the forced one and the tries left
    // must stay at 3.
    EXPECT_EQ(Login(session, CKU_USER, "1234"), CKR_PIN_INCORRECT);
    EXPECT_EQ(sim_pin_tries_left(1, SIM_USER_PIN), 3);
    // One login has already been made, yet arming call 1 works again because counting restarts
    // here. The wrong PIN 0000 then gets CKR_OK, and C_Logout shows that nobody was logged in.
    ASSERT_EQ(sim_force_result("C_Login", 1, CKR_OK), 0);
    EXPECT_EQ(Login(session, CKU_USER, "0000"), CKR_OK);
    EXPECT_EQ(m_p11->C_Logout(session), CKR_USER_NOT_LOGGED_IN);
}

TEST_F(ControlTest, ForcedGetFunctionListAnswersAVendorValue)
{
    ASSERT_EQ(sim_force_result("C_GetFunctionList", 1, 0x80000001ul), 0);
    CK_FUNCTION_LIST_PTR list = nullptr;
    // Called through the exported symbol, the way a program first obtains its table. The forced
    // value comes back unchanged and list is not written, so it keeps its null.
    EXPECT_EQ(C_GetFunctionList(&list), 0x80000001ul);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(C_GetFunctionList(&list), CKR_OK);
    // The real answer is the very table the fixture already holds, not a fresh copy.
    EXPECT_EQ(list, m_p11);
}

TEST_F(ControlTest, ForcedInitializeFailureLeavesTheLibraryUninitialised)
{
    // The fixture starts with the library initialised, so it has to be finalised before a failed
    // initialisation can be told from a working one. Arming works in the uninitialised state too.
    ASSERT_EQ(m_p11->C_Finalize(nullptr), CKR_OK);
    ASSERT_EQ(sim_force_result("C_Initialize", 1, CKR_GENERAL_ERROR), 0);
    EXPECT_EQ(m_p11->C_Initialize(nullptr), CKR_GENERAL_ERROR);
    CK_INFO info{};
    EXPECT_EQ(m_p11->C_GetInfo(&info), CKR_CRYPTOKI_NOT_INITIALIZED);
    // Had the forced call initialised anything, this would answer
    // CKR_CRYPTOKI_ALREADY_INITIALIZED.
    EXPECT_EQ(m_p11->C_Initialize(nullptr), CKR_OK);
}

// A refused request answers -1 and leaves the reason in sim_last_error. The name must be one the
// module knows, which a null pointer is not, and call numbers start at 1.
TEST_F(ControlTest, ForcingNeedsAKnownFunctionAndACallFromOne)
{
    EXPECT_EQ(sim_force_result("C_Logon", 1, CKR_OK), -1);
    EXPECT_STREQ(sim_last_error(), "unknown function 'C_Logon'");
    EXPECT_EQ(sim_force_result("C_Login", 0, CKR_OK), -1);
    EXPECT_EQ(sim_force_result(nullptr, 1, CKR_OK), -1);
}

TEST_F(ControlTest, ForcedNullFunctionListIsASuccessWithoutAList)
{
    // Armed for the second call from here; clearing the journal straight afterwards does not
    // disarm it.
    ASSERT_EQ(sim_force_null_function_list(2), 0) << sim_last_error();
    sim_journal_clear();
    CK_FUNCTION_LIST_PTR list = nullptr;
    ASSERT_EQ(C_GetFunctionList(&list), CKR_OK);
    EXPECT_EQ(list, m_p11);
    EXPECT_EQ(C_GetFunctionList(&list), CKR_OK);
    // Before this call list held m_p11, so null means that the forced call wrote it and did not
    // merely leave it alone.
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(C_GetFunctionList(&list), CKR_OK);
    EXPECT_EQ(list, m_p11);

    const auto journal = Journal();
    ASSERT_EQ(journal.size(), 3u);
    EXPECT_STREQ(journal[1].function, "C_GetFunctionList");
    // Forced or real, the result is CKR_OK, so the forced mark is what tells these calls apart.
    EXPECT_EQ(journal[1].forced, 1);
    EXPECT_EQ(journal[1].result, CKR_OK);
    EXPECT_EQ(journal[2].forced, 0);
}

TEST_F(ControlTest, ForcedSlotCountIsReportedWithoutASlotWritten)
{
    // Call 1 below is the size query and call 2 the fetch, so it is the fetch that claims 5 slots.
    ASSERT_EQ(sim_force_count("C_GetSlotList", 2, 5), 0) << sim_last_error();
    sim_journal_clear();
    CK_ULONG count = 0;
    ASSERT_EQ(m_p11->C_GetSlotList(CK_TRUE, nullptr, &count), CKR_OK);
    EXPECT_EQ(count, 2u);
    // Room for 8 slots, more than the 5 claimed, each preset to 0xAB. Comparing the whole vector
    // afterwards shows that none was touched.
    std::vector<CK_SLOT_ID> slots(8, 0xAB);
    count = slots.size();
    EXPECT_EQ(m_p11->C_GetSlotList(CK_TRUE, slots.data(), &count), CKR_OK);
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(slots, std::vector<CK_SLOT_ID>(8, 0xAB));
    EXPECT_EQ(SlotList(true), (std::vector<CK_SLOT_ID>{1, 2}));

    const auto journal = Journal();
    // SlotList adds calls of its own to the journal, so only a minimum size can be required here.
    ASSERT_GE(journal.size(), 2u);
    EXPECT_EQ(journal[1].forced, 1);
    // The journal keeps the count that was reported, 5, not the 2 slots there really are. For this
    // function flags holds the token-present argument.
    EXPECT_EQ(journal[1].count, 5u);
    EXPECT_EQ(journal[1].flags, static_cast<CK_FLAGS>(CK_TRUE));
    EXPECT_EQ(journal[1].result, CKR_OK);
}

TEST_F(ControlTest, ForcedAttributeLengthIsReportedWithoutAByteWritten)
{
    const CK_SESSION_HANDLE session = OpenSession(1, false);
    const CK_OBJECT_HANDLE certificate = FindCertificates(session).front();
    // Measured before arming, because the helper's own reading would otherwise use up the counted
    // calls.
    const std::size_t realLength = Attribute(session, certificate, CKA_VALUE).size();
    ASSERT_EQ(sim_force_count("C_GetAttributeValue", 2, 10), 0) << sim_last_error();
    sim_journal_clear();

    CK_ATTRIBUTE value{CKA_VALUE, nullptr, 0};
    ASSERT_EQ(m_p11->C_GetAttributeValue(session, certificate, &value, 1), CKR_OK);
    EXPECT_EQ(value.ulValueLen, realLength);
    std::vector<unsigned char> buffer(realLength, 0xEE);
    // ulValueLen still holds realLength from the query and now states the size of the buffer. The
    // forced call replaces it with 10 and leaves the 0xEE bytes as they were.
    value.pValue = buffer.data();
    EXPECT_EQ(m_p11->C_GetAttributeValue(session, certificate, &value, 1), CKR_OK);
    EXPECT_EQ(value.ulValueLen, 10u);
    EXPECT_EQ(buffer, std::vector<unsigned char>(realLength, 0xEE));

    const auto journal = Journal();
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[1].forced, 1);
    EXPECT_EQ(journal[1].session, session);
    EXPECT_EQ(journal[1].object, certificate);
    ASSERT_EQ(journal[1].attribute_count, 1u);
    // This is the length the caller passed in, not the 10 that was handed back.
    EXPECT_EQ(journal[1].attribute_lengths[0], realLength);
}

TEST_F(ControlTest, ForcedCountsOnlyForFunctionsThatReportOne)
{
    struct Case
    {
        const char* function;
        unsigned long nthCall;
        const char* error;
    };
    // C_FindObjects returns a count as well, but it is not one of the two functions that accept a
    // forced one. A null name is reported as an empty one.
    const Case cases[] = {
        {"C_Login", 1,
         "only C_GetSlotList and C_GetAttributeValue report a count that can be forced"},
        {"C_FindObjects", 1,
         "only C_GetSlotList and C_GetAttributeValue report a count that can be forced"},
        {"C_GetSlotLists", 1, "unknown function 'C_GetSlotLists'"},
        {"C_GetSlotList", 0, "calls are counted from 1"},
        {nullptr, 1, "unknown function ''"},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(sim_force_count(test.function, test.nthCall, 1), -1) << test.error;
        EXPECT_STREQ(sim_last_error(), test.error);
    }
    EXPECT_EQ(sim_force_null_function_list(0), -1);
    EXPECT_STREQ(sim_last_error(), "calls are counted from 1");
    // Nothing refused was kept for later.
    CK_ULONG count = 0;
    // The refused requests asked for a count of 1, so a request that had been kept and applied
    // here would give 1 instead of 2.
    EXPECT_EQ(m_p11->C_GetSlotList(CK_FALSE, nullptr, &count), CKR_OK);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(Journal().back().forced, 0);
}

TEST_F(ControlTest, JournalRecordsTheReadingOfACard)
{
    // Cleared before the session is opened, because the opening is itself one of the calls
    // expected below.
    sim_journal_clear();
    const CK_SESSION_HANDLE session = OpenSession(1, false);
    const auto certificates = FindCertificates(session);
    ASSERT_FALSE(certificates.empty());
    CK_ATTRIBUTE value{CKA_VALUE, nullptr, 0};
    ASSERT_EQ(m_p11->C_GetAttributeValue(session, certificates[0], &value, 1), CKR_OK);
    ASSERT_EQ(m_p11->C_CloseSession(session), CKR_OK);

    const auto journal = Journal();
    std::vector<std::string> functions;
    for (const SimCallRecord& record : journal) {
        functions.push_back(record.function);
        EXPECT_EQ(record.thread_id, sim_current_thread_id());
        // The name has just been pushed, so size() is already 1 for the first record: after a
        // clear, numbering starts at 1.
        EXPECT_EQ(record.sequence, functions.size());
        EXPECT_EQ(record.forced, 0);
    }
    // C_FindObjects appears four times because the helper asks until a call gives nothing. Entry 2
    // finds one object and entry 5 finds none, which ends the search.
    EXPECT_EQ(functions, (std::vector<std::string>{
                             "C_OpenSession", "C_FindObjectsInit", "C_FindObjects", "C_FindObjects",
                             "C_FindObjects", "C_FindObjects", "C_FindObjectsFinal",
                             "C_GetAttributeValue", "C_CloseSession"}));

    const SimCallRecord& open = journal[0];
    EXPECT_EQ(open.slot, 1u);
    EXPECT_EQ(open.flags, CKF_SERIAL_SESSION);
    EXPECT_EQ(open.session, session);
    EXPECT_EQ(open.result, CKR_OK);

    const SimCallRecord& search = journal[1];
    EXPECT_EQ(search.session, session);
    // The call takes a session and no slot. The record says so instead of looking up the session's
    // slot.
    EXPECT_EQ(search.slot, SIM_NOT_APPLICABLE);
    // The helper searches by class and token flag; the journal keeps the type and length of each
    // attribute in the order given.
    ASSERT_EQ(search.attribute_count, 2u);
    EXPECT_EQ(search.attribute_types[0], CKA_CLASS);
    EXPECT_EQ(search.attribute_lengths[0], sizeof(CK_OBJECT_CLASS));
    EXPECT_EQ(search.attribute_types[1], CKA_TOKEN);
    EXPECT_EQ(search.attribute_lengths[1], sizeof(CK_BBOOL));
    EXPECT_EQ(journal[2].count, 1u);
    EXPECT_EQ(journal[5].count, 0u);

    // The opening is entry 0 and the search takes entries 1 to 6, so the read of the certificate
    // is entry 7.
    const SimCallRecord& read = journal[7];
    EXPECT_EQ(read.object, certificates[0]);
    ASSERT_EQ(read.attribute_count, 1u);
    EXPECT_EQ(read.attribute_types[0], CKA_VALUE);
}

TEST_F(ControlTest, JournalRecordsPinCallsWithoutThePins)
{
    LoadState(kTwoReaderState);
    // The old PIN and then the new one, typed for the C_SetPIN below, which passes null PINs and
    // so takes them from the keypad. Slot 3 belongs to reader 1.
    ASSERT_EQ(sim_queue_keypad(1, SIM_KEYPAD_DIGITS, "1234", "4321"), 0);
    const CK_SESSION_HANDLE session = OpenSession(3, true);
    sim_journal_clear();
    EXPECT_EQ(Login(session, CKU_SO, "00000000"), CKR_PIN_INCORRECT);
    EXPECT_EQ(m_p11->C_SetPIN(session, nullptr, 0, nullptr, 0), CKR_OK);
    ASSERT_EQ(sim_force_result("C_Logout", 1, CKR_DEVICE_ERROR), 0);
    EXPECT_EQ(m_p11->C_Logout(session), CKR_DEVICE_ERROR);

    const auto journal = Journal();
    ASSERT_EQ(journal.size(), 3u);
    EXPECT_STREQ(journal[0].function, "C_Login");
    EXPECT_EQ(journal[0].user_type, CKU_SO);
    // null_pins takes three values in this test: 0 when the PIN came as an argument, 1 when it was
    // null, and -1 for C_Logout, which has no PIN argument.
    EXPECT_EQ(journal[0].null_pins, 0);
    EXPECT_EQ(journal[0].result, CKR_PIN_INCORRECT);
    EXPECT_STREQ(journal[1].function, "C_SetPIN");
    EXPECT_EQ(journal[1].null_pins, 1);
    EXPECT_EQ(journal[1].user_type, SIM_NOT_APPLICABLE);
    EXPECT_EQ(journal[1].session, session);
    EXPECT_STREQ(journal[2].function, "C_Logout");
    EXPECT_EQ(journal[2].forced, 1);
    EXPECT_EQ(journal[2].null_pins, -1);
}

TEST_F(ControlTest, ForcedEndsOfSessionsAndLoginsStillNameTheirSessionOrSlot)
{
    const CK_SESSION_HANDLE session = OpenSession(1, false);
    ASSERT_EQ(Login(session, CKU_USER, "1234"), CKR_OK);
    sim_journal_clear();
    // Several functions can be armed side by side, each with its own count from 1.
    ASSERT_EQ(sim_force_result("C_Logout", 1, CKR_GENERAL_ERROR), 0);
    ASSERT_EQ(sim_force_result("C_CloseSession", 1, CKR_DEVICE_REMOVED), 0);
    ASSERT_EQ(sim_force_result("C_CloseAllSessions", 1, CKR_TOKEN_NOT_PRESENT), 0);
    EXPECT_EQ(m_p11->C_Logout(session), CKR_GENERAL_ERROR);
    EXPECT_EQ(m_p11->C_CloseSession(session), CKR_DEVICE_REMOVED);
    EXPECT_EQ(m_p11->C_CloseAllSessions(1), CKR_TOKEN_NOT_PRESENT);

    const auto journal = Journal();
    ASSERT_EQ(journal.size(), 3u);
    for (const SimCallRecord& record : journal)
        EXPECT_EQ(record.forced, 1) << record.function;
    // The handles are recorded although the calls were not carried out. C_CloseAllSessions takes
    // no session, so its entry names the slot.
    EXPECT_EQ(journal[0].session, session);
    EXPECT_EQ(journal[1].session, session);
    EXPECT_EQ(journal[2].slot, 1u);
    // Forced, they did nothing: the login and the session are still there.
    CK_SESSION_INFO info{};
    ASSERT_EQ(m_p11->C_GetSessionInfo(session, &info), CKR_OK);
    EXPECT_EQ(info.state, static_cast<CK_STATE>(CKS_RO_USER_FUNCTIONS));
}

TEST_F(ControlTest, JournalRecordsSlotListsAndEvents)
{
    // Done before the clear, so that the journal starts with the slot list while the removal's
    // events still wait to be fetched.
    ASSERT_EQ(sim_remove_card(0), 0);
    sim_journal_clear();
    CK_ULONG count = 0;
    ASSERT_EQ(m_p11->C_GetSlotList(CK_TRUE, nullptr, &count), CKR_OK);
    CK_SLOT_ID slot = 0;
    ASSERT_EQ(m_p11->C_WaitForSlotEvent(CKF_DONT_BLOCK, &slot, nullptr), CKR_OK);

    const auto journal = Journal();
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[0].flags, static_cast<CK_FLAGS>(CK_TRUE));
    EXPECT_EQ(journal[0].count, 0u);
    EXPECT_EQ(journal[1].flags, CKF_DONT_BLOCK);
    // This is the slot the call handed out: the variable was 0 going in.
    EXPECT_EQ(journal[1].slot, 1u);
}

TEST_F(ControlTest, JournalNamesTheThreadOfEachCall)
{
    sim_journal_clear();
    unsigned long workerThread = 0;
    std::thread worker([&] {
        workerThread = sim_current_thread_id();
        CK_SLOT_INFO info{};
        m_p11->C_GetSlotInfo(1, &info);
    });
    // Joining here fixes the order of the two entries and makes workerThread ready to be read.
    worker.join();
    CK_SLOT_INFO info{};
    m_p11->C_GetSlotInfo(2, &info);

    const auto journal = Journal();
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[0].thread_id, workerThread);
    EXPECT_EQ(journal[1].thread_id, sim_current_thread_id());
    EXPECT_NE(workerThread, sim_current_thread_id());
}

TEST_F(ControlTest, TwoCallsAtOnceRaiseTheOverlapFlagForGood)
{
    LoadState(kTwoReaderState);
    ASSERT_EQ(sim_queue_keypad(1, SIM_KEYPAD_DIGITS, "1234", nullptr), 0);
    const CK_SESSION_HANDLE session = OpenSession(3, false);
    // Held before the thread starts. Otherwise the queued 1234 could finish the login before the
    // slot list is asked for, and nothing would overlap.
    ASSERT_EQ(sim_hold_keypad(1), 0);
    CK_RV login = CKR_GENERAL_ERROR;
    std::thread pinpad([&] { login = m_p11->C_Login(session, CKU_USER, nullptr, 0); });
    // The login waits at the gate; the slot list is asked for meanwhile.
    EXPECT_TRUE(WaitUntil([] { return sim_keypad_prompting(1) == 1; }));
    CK_ULONG count = 0;
    EXPECT_EQ(m_p11->C_GetSlotList(CK_FALSE, nullptr, &count), CKR_OK);
    ASSERT_EQ(sim_release_keypad(1), 0);
    // The thread writes login, so it may be read only after this join.
    pinpad.join();
    EXPECT_EQ(login, CKR_OK);

    EXPECT_EQ(sim_overlap_detected(), 1);
    // The journal keeps entry order: the login started first and ended last.
    const auto journal = Journal();
    // Entries are taken from the end because OpenSession has already left one of its own.
    ASSERT_GE(journal.size(), 2u);
    EXPECT_STREQ(journal[journal.size() - 2].function, "C_Login");
    EXPECT_STREQ(journal.back().function, "C_GetSlotList");

    // A later call made alone does not lower the flag; sim_reset does.
    m_p11->C_GetSlotList(CK_FALSE, nullptr, &count);
    EXPECT_EQ(sim_overlap_detected(), 1);
    sim_reset();
    EXPECT_EQ(sim_overlap_detected(), 0);
}

TEST_F(ControlTest, CallsTakingTurnsFromTwoThreadsDoNotOverlap)
{
    LoadState(kTwoReaderState);
    ASSERT_EQ(sim_queue_keypad(1, SIM_KEYPAD_DIGITS, "1234", "5678"), 0);
    const CK_SESSION_HANDLE session = OpenSession(3, true);
    // The hand-over the program makes: the worker makes the blocking call, the main thread
    // waits for it and only then goes on.
    std::thread worker([&] { m_p11->C_SetPIN(session, nullptr, 0, nullptr, 0); });
    // The join keeps the calls apart: C_SetPIN has returned before C_CloseSession starts. Coming
    // from different threads is not in itself an overlap.
    worker.join();
    EXPECT_EQ(m_p11->C_CloseSession(session), CKR_OK);
    std::thread another([&] {
        CK_ULONG count = 0;
        m_p11->C_GetSlotList(CK_TRUE, nullptr, &count);
    });
    another.join();
    EXPECT_EQ(sim_overlap_detected(), 0);
}

} // namespace
} // namespace simtest
