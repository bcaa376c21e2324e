/*
 * Gives the test files a common fixture that drives the simulated PKCS#11 module through its
 * function list, and a control interface that changes cards and readers behind it. Each test
 * starts from a reset, initialised module and may load another state before opening sessions.
 * Helpers that return a CK_RV leave the verdict to the test, so refusals can be expected; the
 * others check for success themselves and return the data. Handles belong to the state and session
 * they came from and do not outlive a card removal.
 */
#pragma once

#include "sim-middleware/SimControl.h"

#include <gtest/gtest.h>
#include <p11-kit/pkcs11.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace simtest {

// Text of a blank-padded PKCS#11 field without its trailing blanks.
template <typename Char, std::size_t Size> std::string Trimmed(const Char (&field)[Size])
{
    // The length must be given, as the field has no terminator. Only blanks are trimmed, so NUL
    // padding would stay in the result.
    std::string text(reinterpret_cast<const char*>(field), Size);
    // For "ab  " the last non-blank is at 1 and erasing starts at 2. A field of blanks gives npos,
    // and npos + 1 wraps to 0, so the result is empty.
    return text.erase(text.find_last_not_of(' ') + 1);
}

inline std::vector<unsigned char> Bytes(const std::string& text)
{
    return std::vector<unsigned char>(text.begin(), text.end());
}

// Polls until the condition holds; false if it did not within a few seconds.
inline bool WaitUntil(const std::function<bool()>& condition)
{
    // The steady clock is used because a change of the system time must not shorten or stretch the
    // wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The condition is asked before the deadline is looked at, so one that already holds returns
    // without a sleep. It is called again about every 2 ms and should be cheap and free of side
    // effects.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The module as the program meets it: loaded state reset, function list fetched, library
// initialised without arguments. Tests that need another state load it and go on.
class SimModuleTest : public ::testing::Test
{
protected:
    // The reset comes before C_Initialize so that nothing an earlier test loaded is seen. A failed
    // ASSERT here makes GoogleTest skip the test body.
    void SetUp() override
    {
        sim_reset();
        ASSERT_EQ(C_GetFunctionList(&m_p11), CKR_OK);
        ASSERT_EQ(m_p11->C_Initialize(nullptr), CKR_OK);
    }

    void TearDown() override
    {
        // The result is left unchecked, and the reset afterwards keeps this test's state away from
        // the next one.
        m_p11->C_Finalize(nullptr);
        sim_reset();
    }

    void LoadState(const std::string& text)
    {
        // ASSERT leaves only this function, not the calling test. A state that fails to load is
        // reported with the module's message, but the test goes on.
        ASSERT_EQ(sim_load_state_text(text.c_str()), 0) << sim_last_error();
    }

    CK_SESSION_HANDLE OpenSession(CK_SLOT_ID slot, bool readWrite)
    {
        CK_SESSION_HANDLE session = 0;
        // CKF_SERIAL_SESSION is needed even for a read-only session; without it the module refuses
        // to open one.
        const CK_FLAGS flags = CKF_SERIAL_SESSION | (readWrite ? CKF_RW_SESSION : 0);
        EXPECT_EQ(m_p11->C_OpenSession(slot, flags, nullptr, nullptr, &session), CKR_OK);
        // After a failure the test carries on with this value, which starts as 0. Later errors
        // about an invalid handle then stem from the open and not from the call that reports them.
        return session;
    }

    CK_TOKEN_INFO TokenInfo(CK_SLOT_ID slot)
    {
        CK_TOKEN_INFO info{};
        EXPECT_EQ(m_p11->C_GetTokenInfo(slot, &info), CKR_OK);
        return info;
    }

    CK_FLAGS TokenFlags(CK_SLOT_ID slot) { return TokenInfo(slot).flags; }

    std::vector<CK_SLOT_ID> SlotList(bool tokenPresent)
    {
        CK_ULONG count = 0;
        // The first call passes no buffer and gets the count, the second fills a buffer of that
        // size. The count is written again by the second call, so the list is cut to what was
        // really delivered.
        EXPECT_EQ(m_p11->C_GetSlotList(tokenPresent ? CK_TRUE : CK_FALSE, nullptr, &count), CKR_OK);
        std::vector<CK_SLOT_ID> slots(count);
        EXPECT_EQ(m_p11->C_GetSlotList(tokenPresent ? CK_TRUE : CK_FALSE, slots.data(), &count),
                  CKR_OK);
        slots.resize(count);
        return slots;
    }

    // Passes the PIN with its length and no terminator, and returns the module's answer unjudged.
    // The const_cast is there because the C interface takes a non-const pointer.
    CK_RV Login(CK_SESSION_HANDLE session, CK_USER_TYPE user, const std::string& pin)
    {
        return m_p11->C_Login(session, user,
                              reinterpret_cast<CK_UTF8CHAR_PTR>(const_cast<char*>(pin.data())),
                              pin.size());
    }

    CK_RV SetPin(CK_SESSION_HANDLE session, const std::string& oldPin, const std::string& newPin)
    {
        return m_p11->C_SetPIN(
            session, reinterpret_cast<CK_UTF8CHAR_PTR>(const_cast<char*>(oldPin.data())),
            oldPin.size(), reinterpret_cast<CK_UTF8CHAR_PTR>(const_cast<char*>(newPin.data())),
            newPin.size());
    }

    CK_RV InitPin(CK_SESSION_HANDLE session, const std::string& pin)
    {
        return m_p11->C_InitPIN(
            session, reinterpret_cast<CK_UTF8CHAR_PTR>(const_cast<char*>(pin.data())), pin.size());
    }

    // Handles found by a whole search, asking for one object per call as the program does.
    std::vector<CK_OBJECT_HANDLE> FindAll(CK_SESSION_HANDLE session,
                                          std::vector<CK_ATTRIBUTE> pattern)
    {
        std::vector<CK_OBJECT_HANDLE> found;
        EXPECT_EQ(m_p11->C_FindObjectsInit(session, pattern.data(), pattern.size()), CKR_OK);
        CK_OBJECT_HANDLE object = 0;
        CK_ULONG count = 0;
        // The loop ends when a call succeeds with a count of 0, the sign that nothing is left, or
        // when it fails. C_FindObjectsFinal must follow in either case, because a session can run
        // one search at a time.
        while (m_p11->C_FindObjects(session, &object, 1, &count) == CKR_OK && count == 1) {
            found.push_back(object);
        }
        EXPECT_EQ(m_p11->C_FindObjectsFinal(session), CKR_OK);
        return found;
    }

    std::vector<CK_OBJECT_HANDLE> FindCertificates(CK_SESSION_HANDLE session)
    {
        // The pattern holds only the addresses of these two variables. They have to live until the
        // search has begun, which they do because FindAll returns before this function does.
        CK_OBJECT_CLASS certificate = CKO_CERTIFICATE;
        CK_BBOOL onToken = CK_TRUE;
        return FindAll(session, {{CKA_CLASS, &certificate, sizeof certificate},
                                 {CKA_TOKEN, &onToken, sizeof onToken}});
    }

    // An attribute's bytes, read the way the program reads them: length first, then value.
    std::vector<unsigned char> Attribute(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object,
                                         CK_ATTRIBUTE_TYPE type)
    {
        CK_ATTRIBUTE attribute{type, nullptr, 0};
        EXPECT_EQ(m_p11->C_GetAttributeValue(session, object, &attribute, 1), CKR_OK);
        std::vector<unsigned char> value(attribute.ulValueLen);
        // The second call needs ulValueLen to be the size of the buffer, and it still holds the
        // length the first call wrote. The module writes the field again, so the value is cut to
        // the length finally reported.
        attribute.pValue = value.data();
        EXPECT_EQ(m_p11->C_GetAttributeValue(session, object, &attribute, 1), CKR_OK);
        value.resize(attribute.ulValueLen);
        return value;
    }

    std::string Label(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object)
    {
        const auto bytes = Attribute(session, object, CKA_LABEL);
        return std::string(bytes.begin(), bytes.end());
    }

    // Every journal record, oldest first.
    static std::vector<SimCallRecord> Journal()
    {
        // The size is taken once and the records are copied one by one from index 0. Calls made
        // after that moment are not included.
        std::vector<SimCallRecord> records(sim_journal_size());
        for (std::size_t index = 0; index < records.size(); ++index) {
            EXPECT_EQ(sim_journal_get(index, &records[index]), 0);
        }
        return records;
    }

    // Set by SetUp to the module's own function table, so it is used but not freed here.
    CK_FUNCTION_LIST_PTR m_p11 = nullptr;
};

// Two readers, the second a pinpad reader; a card with the default PINs in each, and the
// placeholder slot last.
inline const char kTwoReaderState[] = R"(
[reader]
name = Plain Reader
[card]
[token]
label = Plain (Authentication PIN)
[token]
label = Plain (Signature PIN)

[reader]
name = Pinpad Reader
pinpad = yes
[card]

[hotplug_slot]
)";

} // namespace simtest
