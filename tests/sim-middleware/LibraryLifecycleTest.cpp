// Loading, initialising and finalising the simulated middleware.
#include "SimModuleFixture.h"

#include <dlfcn.h>

#include <functional>

namespace simtest {
namespace {

using LibraryLifecycleTest = SimModuleTest;

TEST_F(LibraryLifecycleTest, SecondInitializeAnswersAlreadyInitializedUntilFinalized)
{
    EXPECT_EQ(m_p11->C_Initialize(nullptr), CKR_CRYPTOKI_ALREADY_INITIALIZED);
    EXPECT_EQ(m_p11->C_Finalize(nullptr), CKR_OK);
    EXPECT_EQ(m_p11->C_Finalize(nullptr), CKR_CRYPTOKI_NOT_INITIALIZED);
    EXPECT_EQ(m_p11->C_Initialize(nullptr), CKR_OK);
}

TEST_F(LibraryLifecycleTest, EveryCallBeforeInitializeAnswersNotInitialized)
{
    // Handles that were good a moment ago, so no answer can come from a handle check.
    const CK_SESSION_HANDLE session = OpenSession(1, true);
    const CK_OBJECT_HANDLE certificate = FindCertificates(session).front();
    ASSERT_EQ(m_p11->C_Finalize(nullptr), CKR_OK);
    CK_INFO info{};
    CK_SLOT_INFO slotInfo{};
    CK_TOKEN_INFO tokenInfo{};
    CK_SESSION_INFO sessionInfo{};
    CK_SLOT_ID slot = 0;
    CK_ULONG count = 0;
    CK_SESSION_HANDLE opened = 0;
    CK_OBJECT_HANDLE object = 0;
    CK_UTF8CHAR pin[] = "1234";
    CK_ATTRIBUTE value{CKA_VALUE, nullptr, 0};
    const std::vector<std::pair<const char*, std::function<CK_RV()>>> calls = {
        {"C_GetInfo", [&] { return m_p11->C_GetInfo(&info); }},
        {"C_GetSlotList", [&] { return m_p11->C_GetSlotList(CK_FALSE, nullptr, &count); }},
        {"C_GetSlotInfo", [&] { return m_p11->C_GetSlotInfo(1, &slotInfo); }},
        {"C_GetTokenInfo", [&] { return m_p11->C_GetTokenInfo(1, &tokenInfo); }},
        {"C_WaitForSlotEvent",
         [&] { return m_p11->C_WaitForSlotEvent(CKF_DONT_BLOCK, &slot, nullptr); }},
        {"C_OpenSession",
         [&] { return m_p11->C_OpenSession(1, CKF_SERIAL_SESSION, nullptr, nullptr, &opened); }},
        {"C_CloseSession", [&] { return m_p11->C_CloseSession(session); }},
        {"C_CloseAllSessions", [&] { return m_p11->C_CloseAllSessions(1); }},
        {"C_GetSessionInfo", [&] { return m_p11->C_GetSessionInfo(session, &sessionInfo); }},
        {"C_Login", [&] { return m_p11->C_Login(session, CKU_USER, pin, 4); }},
        {"C_Logout", [&] { return m_p11->C_Logout(session); }},
        {"C_InitPIN", [&] { return m_p11->C_InitPIN(session, pin, 4); }},
        {"C_SetPIN", [&] { return m_p11->C_SetPIN(session, pin, 4, pin, 4); }},
        {"C_FindObjectsInit", [&] { return m_p11->C_FindObjectsInit(session, nullptr, 0); }},
        {"C_FindObjects", [&] { return m_p11->C_FindObjects(session, &object, 1, &count); }},
        {"C_FindObjectsFinal", [&] { return m_p11->C_FindObjectsFinal(session); }},
        {"C_GetAttributeValue",
         [&] { return m_p11->C_GetAttributeValue(session, certificate, &value, 1); }},
        {"C_Finalize", [&] { return m_p11->C_Finalize(nullptr); }},
    };
    for (const auto& [name, call] : calls) {
        EXPECT_EQ(call(), CKR_CRYPTOKI_NOT_INITIALIZED) << name;
    }
}

TEST_F(LibraryLifecycleTest, InitializeArgumentsMustGiveAllLockingCallbacksOrNone)
{
    ASSERT_EQ(m_p11->C_Finalize(nullptr), CKR_OK);
    const auto createMutex = [](CK_VOID_PTR_PTR) -> CK_RV { return CKR_OK; };
    const auto otherMutexCall = [](CK_VOID_PTR) -> CK_RV { return CKR_OK; };

    CK_C_INITIALIZE_ARGS partial{};
    partial.CreateMutex = createMutex;
    EXPECT_EQ(m_p11->C_Initialize(&partial), CKR_ARGUMENTS_BAD);

    CK_C_INITIALIZE_ARGS reserved{};
    reserved.pReserved = &partial;
    EXPECT_EQ(m_p11->C_Initialize(&reserved), CKR_ARGUMENTS_BAD);

    CK_C_INITIALIZE_ARGS osLocking{};
    osLocking.flags = CKF_OS_LOCKING_OK;
    EXPECT_EQ(m_p11->C_Initialize(&osLocking), CKR_OK);
    ASSERT_EQ(m_p11->C_Finalize(nullptr), CKR_OK);

    CK_C_INITIALIZE_ARGS allFour{};
    allFour.CreateMutex = createMutex;
    allFour.DestroyMutex = otherMutexCall;
    allFour.LockMutex = otherMutexCall;
    allFour.UnlockMutex = otherMutexCall;
    EXPECT_EQ(m_p11->C_Initialize(&allFour), CKR_OK);
}

TEST_F(LibraryLifecycleTest, FinalizeClosesEverySession)
{
    const CK_SESSION_HANDLE session = OpenSession(1, false);
    ASSERT_EQ(m_p11->C_Finalize(nullptr), CKR_OK);
    ASSERT_EQ(m_p11->C_Initialize(nullptr), CKR_OK);
    EXPECT_EQ(m_p11->C_CloseSession(session), CKR_SESSION_HANDLE_INVALID);
    EXPECT_EQ(TokenInfo(1).ulSessionCount, 0u);
}

TEST_F(LibraryLifecycleTest, FunctionListIsVersion220WithUnusedFunctionsNotSupported)
{
    EXPECT_EQ(m_p11->version.major, 2);
    EXPECT_EQ(m_p11->version.minor, 20);
    EXPECT_EQ(m_p11->C_GetFunctionList, &C_GetFunctionList);

    const CK_SESSION_HANDLE session = OpenSession(1, false);
    const CK_OBJECT_HANDLE certificate = FindCertificates(session).front();
    CK_MECHANISM mechanism{CKM_RSA_PKCS, nullptr, 0};
    CK_BYTE data[4] = {};
    CK_ULONG length = sizeof data;
    EXPECT_EQ(m_p11->C_SignInit(session, &mechanism, certificate), CKR_FUNCTION_NOT_SUPPORTED);
    EXPECT_EQ(m_p11->C_Decrypt(session, data, 4, data, &length), CKR_FUNCTION_NOT_SUPPORTED);
    EXPECT_EQ(m_p11->C_GenerateRandom(session, data, 4), CKR_FUNCTION_NOT_SUPPORTED);
    EXPECT_EQ(m_p11->C_GetMechanismList(1, nullptr, &length), CKR_FUNCTION_NOT_SUPPORTED);
    EXPECT_EQ(m_p11->C_CancelFunction(session), CKR_FUNCTION_NOT_SUPPORTED);
}

TEST_F(LibraryLifecycleTest, GetInfoNamesAVersion220Library)
{
    CK_INFO info{};
    ASSERT_EQ(m_p11->C_GetInfo(&info), CKR_OK);
    EXPECT_EQ(info.cryptokiVersion.major, 2);
    EXPECT_EQ(info.cryptokiVersion.minor, 20);
    EXPECT_EQ(Trimmed(info.manufacturerID), "Orvanta");
    EXPECT_EQ(Trimmed(info.libraryDescription), "Simulated eID card middleware");
    EXPECT_EQ(m_p11->C_GetInfo(nullptr), CKR_ARGUMENTS_BAD);
}

TEST(SimModuleExports, OnlyTheEntryPointAndTheControlFunctionsAreVisible)
{
    Dl_info where{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&C_GetFunctionList), &where), 0);
    void* library = dlopen(where.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr) << where.dli_fname;
    EXPECT_NE(dlsym(library, "C_GetFunctionList"), nullptr);
    EXPECT_NE(dlsym(library, "sim_force_result"), nullptr);
    for (const char* hidden :
         {"C_Initialize", "C_Login", "C_GetSlotList", "_ZN3sim9Simulator8InstanceEv",
          "_ZN3sim9VerifyPinERNS_3PinESt17basic_string_viewIcSt11char_traitsIcEE"}) {
        EXPECT_EQ(dlsym(library, hidden), nullptr) << hidden;
    }
    dlclose(library);
}

} // namespace
} // namespace simtest
