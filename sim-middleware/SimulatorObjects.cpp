// Object search and attribute reading.
#include "Simulator.h"

#include <algorithm>
#include <cstring>

namespace sim {
namespace {

// An object matches when it has every attribute of the pattern with exactly the same
// bytes. A CK_ULONG given with another length than sizeof(CK_ULONG) therefore matches
// nothing, as in other modules that compare values strictly.
bool Matches(const TokenObject& object, const CK_ATTRIBUTE* pattern, CK_ULONG count)
{
    // An empty pattern skips the loop and matches every object. A type listed twice with different
    // values matches none.
    for (CK_ULONG index = 0; index < count; ++index) {
        const CK_ATTRIBUTE& wanted = pattern[index];
        const auto found = object.attributes.find(wanted.type);
        // Comparing the sizes first keeps memcmp within the stored value.
        if (found == object.attributes.end() || found->second.size() != wanted.ulValueLen) {
            return false;
        }
        // FindObjectsInit lets a null pValue through when the length is 0, and memcmp must not get
        // a null pointer. Such an entry matches an attribute that is present but empty.
        if (wanted.ulValueLen != 0 &&
            std::memcmp(found->second.data(), wanted.pValue, wanted.ulValueLen) != 0) {
            return false;
        }
    }
    return true;
}

} // namespace

// The whole search happens here and stores handles in the session. FindObjects only hands them
// out, so a login, logout or added object in between does not change the result.
CK_RV Simulator::FindObjectsInit(CK_SESSION_HANDLE handle, CK_ATTRIBUTE_PTR pattern, CK_ULONG count)
{
    const Lock lock(m_mutex);
    if (const CK_RV rv = CheckSession(handle); rv != CKR_OK) {
        return rv;
    }
    if (pattern == nullptr && count != 0) {
        return CKR_ARGUMENTS_BAD;
    }
    // Matches reads ulValueLen bytes from pValue without checking the pointer, so bad entries have
    // to be stopped before it runs.
    for (CK_ULONG index = 0; index < count; ++index) {
        if (pattern[index].pValue == nullptr && pattern[index].ulValueLen != 0) {
            return CKR_ARGUMENTS_BAD;
        }
    }
    Session& session = *FindSession(handle);
    if (session.searching) {
        return CKR_OPERATION_ACTIVE;
    }
    // False both when nobody is logged in and when the security officer is, so the officer finds
    // public objects only.
    const bool userLoggedIn = LoginOn(session.slot) == CKU_USER;
    session.found.clear();
    for (const TokenObject& object : TokenOf(session).objects) {
        if ((!object.IsPrivate() || userLoggedIn) && Matches(object, pattern, count)) {
            session.found.push_back(object.handle);
        }
    }
    session.nextFound = 0;
    // Set even if nothing matched: an empty search also has to be ended by FindObjectsFinal before
    // the next one can start.
    session.searching = true;
    return CKR_OK;
}

CK_RV Simulator::FindObjects(CK_SESSION_HANDLE handle, CK_OBJECT_HANDLE_PTR objects,
                             CK_ULONG maxObjects, CK_ULONG_PTR count)
{
    const Lock lock(m_mutex);
    if (const CK_RV rv = CheckSession(handle); rv != CKR_OK) {
        return rv;
    }
    if (objects == nullptr || count == nullptr) {
        return CKR_ARGUMENTS_BAD;
    }
    Session& session = *FindSession(handle);
    if (!session.searching) {
        return CKR_OPERATION_NOT_INITIALIZED;
    }
    // nextFound never passes found.size(), so this unsigned subtraction cannot wrap.
    const std::size_t left = session.found.size() - session.nextFound;
    // An empty result or room for no objects falls through to the normal path and gives 0.
    // nextFound does not move, so each further call lands here again.
    if (left == 0 && m_endlessObjects && !session.found.empty() && maxObjects > 0) {
        objects[0] = session.found.back();
        *count = 1;
        return CKR_OK;
    }
    // With five objects found and room for two, successive calls give 2, 2, 1 and then 0, which
    // tells the caller that the search is exhausted.
    const std::size_t given = std::min<std::size_t>(left, maxObjects);
    std::copy_n(session.found.begin() + static_cast<std::ptrdiff_t>(session.nextFound), given,
                objects);
    session.nextFound += given;
    *count = given;
    return CKR_OK;
}

CK_RV Simulator::FindObjectsFinal(CK_SESSION_HANDLE handle)
{
    const Lock lock(m_mutex);
    if (const CK_RV rv = CheckSession(handle); rv != CKR_OK) {
        return rv;
    }
    Session& session = *FindSession(handle);
    if (!session.searching) {
        return CKR_OPERATION_NOT_INITIALIZED;
    }
    session.searching = false;
    session.found.clear();
    return CKR_OK;
}

// Every entry of the template is answered; when several fail, the last failure is the
// result, which the standard allows.
CK_RV Simulator::GetAttributeValue(CK_SESSION_HANDLE handle, CK_OBJECT_HANDLE objectHandle,
                                   CK_ATTRIBUTE_PTR attributes, CK_ULONG count)
{
    const Lock lock(m_mutex);
    if (const CK_RV rv = CheckSession(handle); rv != CKR_OK) {
        return rv;
    }
    if (attributes == nullptr && count != 0) {
        return CKR_ARGUMENTS_BAD;
    }
    const Session& session = *FindSession(handle);
    const auto& objects = TokenOf(session).objects;
    const auto object = std::find_if(objects.begin(), objects.end(), [&](const auto& candidate) {
        return candidate.handle == objectHandle;
    });
    // A private object is invisible, not merely unreadable, until the holder logs in.
    if (object == objects.end() || (object->IsPrivate() && LoginOn(session.slot) != CKU_USER)) {
        // An unknown handle and a hidden private object get the same answer, so the caller cannot
        // tell that the object exists.
        return CKR_OBJECT_HANDLE_INVALID;
    }
    // If the first entry has an unknown type, the second is readable and the third has too small a
    // buffer, the second is still filled in and the result is CKR_BUFFER_TOO_SMALL.
    CK_RV result = CKR_OK;
    for (CK_ULONG index = 0; index < count; ++index) {
        CK_ATTRIBUTE& attribute = attributes[index];
        const auto found = object->attributes.find(attribute.type);
        if (found == object->attributes.end()) {
            attribute.ulValueLen = CK_UNAVAILABLE_INFORMATION;
            result = CKR_ATTRIBUTE_TYPE_INVALID;
        } else if (object->sensitive.count(attribute.type) != 0) {
            // This case comes before the null-pointer one, so asking for the size of a sensitive
            // value does not reveal its length either.
            attribute.ulValueLen = CK_UNAVAILABLE_INFORMATION;
            result = CKR_ATTRIBUTE_SENSITIVE;
        } else if (attribute.pValue == nullptr) {
            // A null pointer asks for the size only: the caller allocates that much and calls
            // again.
            attribute.ulValueLen = found->second.size();
        } else if (attribute.ulValueLen < found->second.size()) {
            // Nothing is copied. For a 20-byte value and a 16-byte buffer the length does not
            // become 20, so the caller has to ask again with a null pointer.
            attribute.ulValueLen = CK_UNAVAILABLE_INFORMATION;
            result = CKR_BUFFER_TOO_SMALL;
        } else {
            std::copy(found->second.begin(), found->second.end(),
                      static_cast<unsigned char*>(attribute.pValue));
            // The caller learns the real size: a 32-byte buffer that received 20 bytes comes back
            // with 20.
            attribute.ulValueLen = found->second.size();
        }
    }
    return result;
}

} // namespace sim
