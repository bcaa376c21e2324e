// The module's PKCS#11 face: the version 2.20 function list and C_GetFunctionList, the
// one Cryptoki symbol the library exports.
#include "EntryBoundary.h"
#include "SimControl.h"
#include "Simulator.h"

namespace sim {
namespace {

// Shortens the entry points below. The instance is fetched inside each guarded body, so an
// exception from fetching it would also end as CKR_GENERAL_ERROR.
Simulator& Module()
{
    return Simulator::Instance();
}

// The lambda runs only when no result is forced for this call. A forced answer, even CKR_OK,
// therefore leaves the simulator as uninitialized as it was. The same holds for the other entry
// points: a forced result never changes the simulator's state.
CK_RV EntryInitialize(CK_VOID_PTR initArgs)
{
    return GuardedCall(FunctionId::Initialize,
                       [&](SimCallRecord&) { return Module().Initialize(initArgs); });
}

CK_RV EntryFinalize(CK_VOID_PTR reserved)
{
    return GuardedCall(FunctionId::Finalize,
                       [&](SimCallRecord&) { return Module().Finalize(reserved); });
}

CK_RV EntryGetInfo(CK_INFO_PTR info)
{
    return GuardedCall(FunctionId::GetInfo, [&](SimCallRecord&) { return Module().GetInfo(info); });
}

// Brings its own forced answer because a test can force a count here as well as a result. Both
// paths note the tokenPresent argument in the record's flags.
CK_RV EntryGetSlotList(CK_BBOOL tokenPresent, CK_SLOT_ID_PTR slots, CK_ULONG_PTR count)
{
    return GuardedCall(
        FunctionId::GetSlotList,
        [&](SimCallRecord& record) {
            record.flags = tokenPresent;
            const CK_RV rv = Module().GetSlotList(tokenPresent, slots, count);
            // The count is read back only for the two results that fill it in; after others the
            // pointer may be null. With three slots, a call without a buffer gets CKR_OK and 3,
            // and one with room for a single slot gets CKR_BUFFER_TOO_SMALL and also 3.
            if (rv == CKR_OK || rv == CKR_BUFFER_TOO_SMALL) {
                record.count = *count;
            }
            return rv;
        },
        // A forced count stands for a module whose list changed between the caller's two
        // calls, or that miscounts: the count is all it writes.
        [&](const ForcedAnswer& forced, SimCallRecord& record) {
            record.flags = tokenPresent;
            // A forced result of another kind leaves the caller's count alone. With a null pointer
            // the forced result is still returned, just without a count.
            if (forced.kind == ForcedAnswer::Kind::Count && count != nullptr) {
                *count = forced.count;
                record.count = forced.count;
            }
            return forced.result;
        });
}

// The slot is noted before the work, so a failed call still shows which slot it asked about. A
// forced answer skips this body and with it the note, as in the other entry points that use plain
// GuardedCall with a single body.
CK_RV EntryGetSlotInfo(CK_SLOT_ID slot, CK_SLOT_INFO_PTR info)
{
    return GuardedCall(FunctionId::GetSlotInfo, [&](SimCallRecord& record) {
        record.slot = slot;
        return Module().GetSlotInfo(slot, info);
    });
}

CK_RV EntryGetTokenInfo(CK_SLOT_ID slot, CK_TOKEN_INFO_PTR info)
{
    return GuardedCall(FunctionId::GetTokenInfo, [&](SimCallRecord& record) {
        record.slot = slot;
        return Module().GetTokenInfo(slot, info);
    });
}

CK_RV EntryWaitForSlotEvent(CK_FLAGS flags, CK_SLOT_ID_PTR slot, CK_VOID_PTR reserved)
{
    return GuardedCall(FunctionId::WaitForSlotEvent, [&](SimCallRecord& record) {
        record.flags = flags;
        const CK_RV rv = Module().WaitForSlotEvent(flags, slot, reserved);
        // The slot is an output here and holds nothing of use unless an event was found. A call
        // with CKF_DONT_BLOCK and no event returns CKR_NO_EVENT, and the record then has only the
        // flags.
        if (rv == CKR_OK) {
            record.slot = *slot;
        }
        return rv;
    });
}

// The application pointer and the notification callback are not used: the module never
// calls back.
CK_RV EntryOpenSession(CK_SLOT_ID slot, CK_FLAGS flags, CK_VOID_PTR, CK_NOTIFY,
                       CK_SESSION_HANDLE_PTR session)
{
    return GuardedCall(FunctionId::OpenSession, [&](SimCallRecord& record) {
        record.slot = slot;
        record.flags = flags;
        const CK_RV rv = Module().OpenSession(slot, flags, session);
        // The handle exists only after success; on failure the pointer could be null or lead to an
        // old value.
        if (rv == CKR_OK) {
            record.session = *session;
        }
        return rv;
    });
}

// Described rather than plainly guarded, so the journal names the session even when the close is
// forced to fail. The note is made before the simulator is asked, and thus also for a handle that
// turns out to be invalid.
CK_RV EntryCloseSession(CK_SESSION_HANDLE session)
{
    return GuardedDescribedCall(
        FunctionId::CloseSession, [&](SimCallRecord& record) { record.session = session; },
        [&] { return Module().CloseSession(session); });
}

CK_RV EntryCloseAllSessions(CK_SLOT_ID slot)
{
    return GuardedDescribedCall(
        FunctionId::CloseAllSessions, [&](SimCallRecord& record) { record.slot = slot; },
        [&] { return Module().CloseAllSessions(slot); });
}

CK_RV EntryGetSessionInfo(CK_SESSION_HANDLE session, CK_SESSION_INFO_PTR info)
{
    return GuardedCall(FunctionId::GetSessionInfo, [&](SimCallRecord& record) {
        record.session = session;
        return Module().GetSessionInfo(session, info);
    });
}

CK_RV EntryLogin(CK_SESSION_HANDLE session, CK_USER_TYPE userType, CK_UTF8CHAR_PTR pin,
                 CK_ULONG pinLength)
{
    // Used for both the real and the forced path, and run before either. The length is not noted,
    // only the address and whether it was null. In PKCS#11 a null PIN asks for entry on the
    // reader's own keypad, which is how a test recognises a pinpad login.
    const auto describe = [&](SimCallRecord& record) {
        record.session = session;
        record.user_type = userType;
        record.null_pins = pin == nullptr;
        record.pin_addresses[0] = pin;
    };
    return GuardedDescribedCall(FunctionId::Login, describe,
                                [&] { return Module().Login(session, userType, pin, pinLength); });
}

CK_RV EntryLogout(CK_SESSION_HANDLE session)
{
    return GuardedDescribedCall(
        FunctionId::Logout, [&](SimCallRecord& record) { record.session = session; },
        [&] { return Module().Logout(session); });
}

CK_RV EntryInitPin(CK_SESSION_HANDLE session, CK_UTF8CHAR_PTR pin, CK_ULONG pinLength)
{
    // Same notes as for a login but without a user type, which this call does not take.
    const auto describe = [&](SimCallRecord& record) {
        record.session = session;
        record.null_pins = pin == nullptr;
        record.pin_addresses[0] = pin;
    };
    return GuardedDescribedCall(FunctionId::InitPIN, describe,
                                [&] { return Module().InitPin(session, pin, pinLength); });
}

CK_RV EntrySetPin(CK_SESSION_HANDLE session, CK_UTF8CHAR_PTR oldPin, CK_ULONG oldLength,
                  CK_UTF8CHAR_PTR newPin, CK_ULONG newLength)
{
    const auto describe = [&](SimCallRecord& record) {
        record.session = session;
        // Set only when both PINs are null, as for a change made wholly on the keypad. With a null
        // old PIN and a given new one it stays 0, and the two addresses show which one was
        // missing.
        record.null_pins = oldPin == nullptr && newPin == nullptr;
        record.pin_addresses[0] = oldPin;
        record.pin_addresses[1] = newPin;
    };
    return GuardedDescribedCall(FunctionId::SetPIN, describe, [&] {
        return Module().SetPin(session, oldPin, oldLength, newPin, newLength);
    });
}

CK_RV EntryFindObjectsInit(CK_SESSION_HANDLE session, CK_ATTRIBUTE_PTR pattern, CK_ULONG count)
{
    return GuardedCall(FunctionId::FindObjectsInit, [&](SimCallRecord& record) {
        record.session = session;
        // Noted before the search starts, so a template the simulator refuses is still in the
        // journal. A null pattern with count 0, which in PKCS#11 matches every object, leaves just
        // the count.
        RecordTemplate(record, pattern, count);
        return Module().FindObjectsInit(session, pattern, count);
    });
}

CK_RV EntryFindObjects(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE_PTR objects, CK_ULONG maxObjects,
                       CK_ULONG_PTR count)
{
    return GuardedCall(FunctionId::FindObjects, [&](SimCallRecord& record) {
        record.session = session;
        const CK_RV rv = Module().FindObjects(session, objects, maxObjects, count);
        // The number of handles handed out by this call, not the total found. A recorded 0 after
        // CKR_OK is the usual end of a search.
        if (rv == CKR_OK) {
            record.count = *count;
        }
        return rv;
    });
}

CK_RV EntryFindObjectsFinal(CK_SESSION_HANDLE session)
{
    return GuardedCall(FunctionId::FindObjectsFinal, [&](SimCallRecord& record) {
        record.session = session;
        return Module().FindObjectsFinal(session);
    });
}

CK_RV EntryGetAttributeValue(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object,
                             CK_ATTRIBUTE_PTR attributes, CK_ULONG count)
{
    return GuardedCall(
        FunctionId::GetAttributeValue,
        [&](SimCallRecord& record) {
            record.session = session;
            record.object = object;
            // Must come before the simulator is asked, since the call overwrites the lengths in
            // the same template. The journal so keeps what the caller passed in: for a length
            // query with a null buffer and length 0 it shows 0, not the length that came back.
            RecordTemplate(record, attributes, count);
            return Module().GetAttributeValue(session, object, attributes, count);
        },
        // A forced count is a length that the value read next will not match.
        [&](const ForcedAnswer& forced, SimCallRecord& record) {
            // Only the first attribute gets the forced length, after the template has been noted
            // with the caller's own. A forced 10 on three attributes changes the first to 10 and
            // leaves the other two. A null or empty template has nowhere to put it, and only the
            // result is returned.
            if (forced.kind == ForcedAnswer::Kind::Count && attributes != nullptr && count > 0) {
                record.session = session;
                record.object = object;
                RecordTemplate(record, attributes, count);
                attributes[0].ulValueLen = forced.count;
            }
            return forced.result;
        });
}

// Every function the program has no use for: journalled, forceable, and otherwise
// CKR_FUNCTION_NOT_SUPPORTED, whatever its arguments.
template <typename FunctionPointer, FunctionId Function> struct Unsupported;

// Takes the argument types out of the function pointer type, so that Call has exactly the
// signature its place in the function list demands. The function's id is a template argument
// because a C function pointer has no room for one; each function so gets a Call of its own that
// journals under the right name.
template <typename... Arguments, FunctionId Function>
struct Unsupported<CK_RV (*)(Arguments...), Function>
{
    static CK_RV Call(Arguments...) noexcept
    {
        return GuardedCall(Function,
                           [](SimCallRecord&) -> CK_RV { return CKR_FUNCTION_NOT_SUPPORTED; });
    }
};

// SIM_UNSUPPORTED(Sign), for instance, becomes the Call of Unsupported with CK_C_Sign and
// FunctionId::Sign. The name must exist in both places, so a misspelt one does not compile.
#define SIM_UNSUPPORTED(name) &Unsupported<CK_C_##name, FunctionId::name>::Call

CK_RV GetFunctionList(CK_FUNCTION_LIST_PTR_PTR list);

// The one table every caller gets a pointer to. Each entry has to be filled, as one left out would
// be a null pointer that a program may call. Designated initializers must keep the order of the
// structure's members. C_GetFunctionList is named from the global namespace, so the table holds
// the very function the library exports.
CK_FUNCTION_LIST g_functionList = {
    .version = {2, 20},
    .C_Initialize = EntryInitialize,
    .C_Finalize = EntryFinalize,
    .C_GetInfo = EntryGetInfo,
    .C_GetFunctionList = ::C_GetFunctionList,
    .C_GetSlotList = EntryGetSlotList,
    .C_GetSlotInfo = EntryGetSlotInfo,
    .C_GetTokenInfo = EntryGetTokenInfo,
    .C_GetMechanismList = SIM_UNSUPPORTED(GetMechanismList),
    .C_GetMechanismInfo = SIM_UNSUPPORTED(GetMechanismInfo),
    .C_InitToken = SIM_UNSUPPORTED(InitToken),
    .C_InitPIN = EntryInitPin,
    .C_SetPIN = EntrySetPin,
    .C_OpenSession = EntryOpenSession,
    .C_CloseSession = EntryCloseSession,
    .C_CloseAllSessions = EntryCloseAllSessions,
    .C_GetSessionInfo = EntryGetSessionInfo,
    .C_GetOperationState = SIM_UNSUPPORTED(GetOperationState),
    .C_SetOperationState = SIM_UNSUPPORTED(SetOperationState),
    .C_Login = EntryLogin,
    .C_Logout = EntryLogout,
    .C_CreateObject = SIM_UNSUPPORTED(CreateObject),
    .C_CopyObject = SIM_UNSUPPORTED(CopyObject),
    .C_DestroyObject = SIM_UNSUPPORTED(DestroyObject),
    .C_GetObjectSize = SIM_UNSUPPORTED(GetObjectSize),
    .C_GetAttributeValue = EntryGetAttributeValue,
    .C_SetAttributeValue = SIM_UNSUPPORTED(SetAttributeValue),
    .C_FindObjectsInit = EntryFindObjectsInit,
    .C_FindObjects = EntryFindObjects,
    .C_FindObjectsFinal = EntryFindObjectsFinal,
    .C_EncryptInit = SIM_UNSUPPORTED(EncryptInit),
    .C_Encrypt = SIM_UNSUPPORTED(Encrypt),
    .C_EncryptUpdate = SIM_UNSUPPORTED(EncryptUpdate),
    .C_EncryptFinal = SIM_UNSUPPORTED(EncryptFinal),
    .C_DecryptInit = SIM_UNSUPPORTED(DecryptInit),
    .C_Decrypt = SIM_UNSUPPORTED(Decrypt),
    .C_DecryptUpdate = SIM_UNSUPPORTED(DecryptUpdate),
    .C_DecryptFinal = SIM_UNSUPPORTED(DecryptFinal),
    .C_DigestInit = SIM_UNSUPPORTED(DigestInit),
    .C_Digest = SIM_UNSUPPORTED(Digest),
    .C_DigestUpdate = SIM_UNSUPPORTED(DigestUpdate),
    .C_DigestKey = SIM_UNSUPPORTED(DigestKey),
    .C_DigestFinal = SIM_UNSUPPORTED(DigestFinal),
    .C_SignInit = SIM_UNSUPPORTED(SignInit),
    .C_Sign = SIM_UNSUPPORTED(Sign),
    .C_SignUpdate = SIM_UNSUPPORTED(SignUpdate),
    .C_SignFinal = SIM_UNSUPPORTED(SignFinal),
    .C_SignRecoverInit = SIM_UNSUPPORTED(SignRecoverInit),
    .C_SignRecover = SIM_UNSUPPORTED(SignRecover),
    .C_VerifyInit = SIM_UNSUPPORTED(VerifyInit),
    .C_Verify = SIM_UNSUPPORTED(Verify),
    .C_VerifyUpdate = SIM_UNSUPPORTED(VerifyUpdate),
    .C_VerifyFinal = SIM_UNSUPPORTED(VerifyFinal),
    .C_VerifyRecoverInit = SIM_UNSUPPORTED(VerifyRecoverInit),
    .C_VerifyRecover = SIM_UNSUPPORTED(VerifyRecover),
    .C_DigestEncryptUpdate = SIM_UNSUPPORTED(DigestEncryptUpdate),
    .C_DecryptDigestUpdate = SIM_UNSUPPORTED(DecryptDigestUpdate),
    .C_SignEncryptUpdate = SIM_UNSUPPORTED(SignEncryptUpdate),
    .C_DecryptVerifyUpdate = SIM_UNSUPPORTED(DecryptVerifyUpdate),
    .C_GenerateKey = SIM_UNSUPPORTED(GenerateKey),
    .C_GenerateKeyPair = SIM_UNSUPPORTED(GenerateKeyPair),
    .C_WrapKey = SIM_UNSUPPORTED(WrapKey),
    .C_UnwrapKey = SIM_UNSUPPORTED(UnwrapKey),
    .C_DeriveKey = SIM_UNSUPPORTED(DeriveKey),
    .C_SeedRandom = SIM_UNSUPPORTED(SeedRandom),
    .C_GenerateRandom = SIM_UNSUPPORTED(GenerateRandom),
    .C_GetFunctionStatus = SIM_UNSUPPORTED(GetFunctionStatus),
    .C_CancelFunction = SIM_UNSUPPORTED(CancelFunction),
    .C_WaitForSlotEvent = EntryWaitForSlotEvent,
};

#undef SIM_UNSUPPORTED

// Does not ask the simulator, so it answers before C_Initialize, as PKCS#11 requires for this
// function. It is still journalled and can be forced like the others.
CK_RV GetFunctionList(CK_FUNCTION_LIST_PTR_PTR list)
{
    return GuardedCall(
        FunctionId::GetFunctionList,
        [&](SimCallRecord&) -> CK_RV {
            if (list == nullptr) {
                return CKR_ARGUMENTS_BAD;
            }
            *list = &g_functionList;
            return CKR_OK;
        },
        // A module that claims success and hands out no list at all.
        [&](const ForcedAnswer& forced, SimCallRecord&) {
            // Only this kind clears the caller's pointer. Another forced result leaves whatever
            // was there before.
            if (forced.kind == ForcedAnswer::Kind::NullFunctionList && list != nullptr) {
                *list = nullptr;
            }
            return forced.result;
        });
}

} // namespace
} // namespace sim

// Stands outside the namespace with C linkage so that a program can look it up by its plain name.
// The work is in the guarded function above, which lets no exception through to a C caller.
extern "C" SIM_API CK_RV C_GetFunctionList(CK_FUNCTION_LIST_PTR_PTR list)
{
    return sim::GetFunctionList(list);
}
