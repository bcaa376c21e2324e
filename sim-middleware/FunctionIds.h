/*
 * Gives each listed PKCS#11 function an integer id, with lookups from id to full name and back. A
 * single list macro feeds both sides: it applies the macro it is handed to every bare name, so the
 * enum here and the name table in FunctionIds.cpp come from the same entries in the same order.
 * ForcedResults and ScheduledRemovals compare these ids to decide which entries a call counts
 * against. Names are listed without their C_ prefix, which the table adds. An entry appended at
 * the end needs a backslash on the line before it, or the macro stops short of it.
 */
#pragma once

#include <optional>
#include <string_view>

namespace sim {

// Every entry of a version 2.20 function list, in the order of the list itself, plus
// C_GetFunctionList. The journal and the forced results name calls by these ids.
#define SIM_PKCS11_FUNCTIONS(X)                                                                    \
    X(Initialize)                                                                                  \
    X(Finalize)                                                                                    \
    X(GetInfo)                                                                                     \
    X(GetFunctionList)                                                                             \
    X(GetSlotList)                                                                                 \
    X(GetSlotInfo)                                                                                 \
    X(GetTokenInfo)                                                                                \
    X(GetMechanismList)                                                                            \
    X(GetMechanismInfo)                                                                            \
    X(InitToken)                                                                                   \
    X(InitPIN)                                                                                     \
    X(SetPIN)                                                                                      \
    X(OpenSession)                                                                                 \
    X(CloseSession)                                                                                \
    X(CloseAllSessions)                                                                            \
    X(GetSessionInfo)                                                                              \
    X(GetOperationState)                                                                           \
    X(SetOperationState)                                                                           \
    X(Login)                                                                                       \
    X(Logout)                                                                                      \
    X(CreateObject)                                                                                \
    X(CopyObject)                                                                                  \
    X(DestroyObject)                                                                               \
    X(GetObjectSize)                                                                               \
    X(GetAttributeValue)                                                                           \
    X(SetAttributeValue)                                                                           \
    X(FindObjectsInit)                                                                             \
    X(FindObjects)                                                                                 \
    X(FindObjectsFinal)                                                                            \
    X(EncryptInit)                                                                                 \
    X(Encrypt)                                                                                     \
    X(EncryptUpdate)                                                                               \
    X(EncryptFinal)                                                                                \
    X(DecryptInit)                                                                                 \
    X(Decrypt)                                                                                     \
    X(DecryptUpdate)                                                                               \
    X(DecryptFinal)                                                                                \
    X(DigestInit)                                                                                  \
    X(Digest)                                                                                      \
    X(DigestUpdate)                                                                                \
    X(DigestKey)                                                                                   \
    X(DigestFinal)                                                                                 \
    X(SignInit)                                                                                    \
    X(Sign)                                                                                        \
    X(SignUpdate)                                                                                  \
    X(SignFinal)                                                                                   \
    X(SignRecoverInit)                                                                             \
    X(SignRecover)                                                                                 \
    X(VerifyInit)                                                                                  \
    X(Verify)                                                                                      \
    X(VerifyUpdate)                                                                                \
    X(VerifyFinal)                                                                                 \
    X(VerifyRecoverInit)                                                                           \
    X(VerifyRecover)                                                                               \
    X(DigestEncryptUpdate)                                                                         \
    X(DecryptDigestUpdate)                                                                         \
    X(SignEncryptUpdate)                                                                           \
    X(DecryptVerifyUpdate)                                                                         \
    X(GenerateKey)                                                                                 \
    X(GenerateKeyPair)                                                                             \
    X(WrapKey)                                                                                     \
    X(UnwrapKey)                                                                                   \
    X(DeriveKey)                                                                                   \
    X(SeedRandom)                                                                                  \
    X(GenerateRandom)                                                                              \
    X(GetFunctionStatus)                                                                           \
    X(CancelFunction)                                                                              \
    X(WaitForSlotEvent)

// The helper macro emits each name with a comma, so values run from 0 in list order: Initialize is
// 0, GetFunctionList 3, Login 18 and WaitForSlotEvent 67. Count comes last as 68; it is the number
// of functions rather than one of them, and it sizes the name table. Values must stay gapless and
// start at 0, because FunctionName and FindFunction cast between id and table index. An entry
// inserted in the middle shifts all later values, so the numbers themselves should not be stored.
// The list macro stays defined for FunctionIds.cpp, which expands it again.
enum class FunctionId
{
#define SIM_FUNCTION_ID(name) name,
    SIM_PKCS11_FUNCTIONS(SIM_FUNCTION_ID)
#undef SIM_FUNCTION_ID
        Count
};

// "C_Login" for FunctionId::Login.
const char* FunctionName(FunctionId id);

// The id of a function given by its full name ("C_Login"); nullopt for any other text.
std::optional<FunctionId> FindFunction(std::string_view name);

} // namespace sim
