// Sessions and the login state they share.
#include "Simulator.h"

#include <algorithm>

namespace sim {

// Opens, closes and describes sessions and keeps the logins that depend on them. Sessions are
// stored by handle but logins by slot, so one login counts for all live sessions in that slot and
// ends when the last of them closes or the card leaves. The public calls lock, validate the handle
// or slot, and only then use the lookup helpers. TokenOf, CardOf and ReaderOf dereference without
// testing and need a session that CheckSession has accepted.
CK_RV Simulator::OpenSession(CK_SLOT_ID slot, CK_FLAGS flags, CK_SESSION_HANDLE_PTR session)
{
    const Lock lock(m_mutex);
    if (!m_initialized) {
        return CKR_CRYPTOKI_NOT_INITIALIZED;
    }
    if (session == nullptr) {
        return CKR_ARGUMENTS_BAD;
    }
    if (const CK_RV rv = CheckTokenSlot(slot); rv != CKR_OK) {
        return rv;
    }
    if ((flags & CKF_SERIAL_SESSION) == 0) {
        return CKR_SESSION_PARALLEL_NOT_SUPPORTED;
    }
    const bool readWrite = (flags & CKF_RW_SESSION) != 0;
    // CheckTokenSlot has already established that the slot holds a token, which is why neither
    // lookup is tested.
    if (readWrite && m_world->Locate(slot)->TokenHere()->writeProtected) {
        return CKR_TOKEN_WRITE_PROTECTED;
    }
    // The counterpart of the check in Login. Together they keep a security officer login and a
    // read-only session from existing on one token at the same time.
    if (!readWrite && LoginOn(slot) == CKU_SO) {
        return CKR_SESSION_READ_WRITE_SO_EXISTS;
    }
    const CK_SESSION_HANDLE handle = m_nextSession++;
    Session created;
    created.slot = slot;
    created.readWrite = readWrite;
    m_sessions[handle] = std::move(created);
    *session = handle;
    return CKR_OK;
}

CK_RV Simulator::CloseSession(CK_SESSION_HANDLE handle)
{
    const Lock lock(m_mutex);
    // A session whose card left can still be closed, and that is all it can do.
    if (const CK_RV rv = CheckSession(handle); rv != CKR_OK && rv != CKR_DEVICE_REMOVED) {
        return rv;
    }
    // The subscript would create an entry for an unknown handle; the check above rules that out.
    // The slot is read now because the next line destroys the session.
    const CK_SLOT_ID slot = m_sessions[handle].slot;
    m_sessions.erase(handle);
    // The login belongs to the application's sessions with the token; it ends with the
    // last of them.
    if (SessionCount(slot, false) == 0) {
        // Sessions whose card left are not counted. Closing such a leftover while a new card has
        // live sessions in the slot therefore keeps the new login.
        m_logins.erase(slot);
    }
    // A PIN call may be waiting on the keypad for this very session and has to notice that it is
    // gone.
    WakeKeypadWaiters();
    return CKR_OK;
}

CK_RV Simulator::CloseAllSessions(CK_SLOT_ID slot)
{
    const Lock lock(m_mutex);
    if (!m_initialized) {
        return CKR_CRYPTOKI_NOT_INITIALIZED;
    }
    // With the slot empty this refuses the call, so sessions left by a removed card then have to
    // be closed one by one. Once a card is back, they are dropped here along with the live ones.
    if (const CK_RV rv = CheckTokenSlot(slot); rv != CKR_OK) {
        return rv;
    }
    DropSessions(slot, 1);
    WakeKeypadWaiters();
    return CKR_OK;
}

CK_RV Simulator::GetSessionInfo(CK_SESSION_HANDLE handle, CK_SESSION_INFO_PTR info)
{
    const Lock lock(m_mutex);
    if (const CK_RV rv = CheckSession(handle); rv != CKR_OK) {
        return rv;
    }
    if (info == nullptr) {
        return CKR_ARGUMENTS_BAD;
    }
    const Session& session = m_sessions[handle];
    const auto login = LoginOn(session.slot);
    info->slotID = session.slot;
    // No read-only variant is needed, since such sessions cannot exist beside a security officer
    // login.
    if (login == CKU_SO) {
        info->state = CKS_RW_SO_FUNCTIONS;
    } else if (login == CKU_USER) {
        info->state = session.readWrite ? CKS_RW_USER_FUNCTIONS : CKS_RO_USER_FUNCTIONS;
    } else {
        info->state = session.readWrite ? CKS_RW_PUBLIC_SESSION : CKS_RO_PUBLIC_SESSION;
    }
    info->flags = CKF_SERIAL_SESSION | (session.readWrite ? CKF_RW_SESSION : 0);
    info->ulDeviceError = 0;
    return CKR_OK;
}

// After CKR_OK the caller may dereference FindSession, and the session's token is in its slot.
// This holds only while the lock is kept: after a keypad wait everything has to be checked again.
CK_RV Simulator::CheckSession(CK_SESSION_HANDLE handle)
{
    if (!m_initialized) {
        return CKR_CRYPTOKI_NOT_INITIALIZED;
    }
    const Session* session = FindSession(handle);
    if (session == nullptr) {
        return CKR_SESSION_HANDLE_INVALID;
    }
    return session->cardRemoved ? CKR_DEVICE_REMOVED : CKR_OK;
}

// The pointer stays good while other sessions are added or erased, since map entries do not move,
// but not once this session itself is erased.
Simulator::Session* Simulator::FindSession(CK_SESSION_HANDLE handle)
{
    const auto found = m_sessions.find(handle);
    return found == m_sessions.end() ? nullptr : &found->second;
}

Token& Simulator::TokenOf(const Session& session)
{
    return *m_world->Locate(session.slot)->TokenHere();
}

Card& Simulator::CardOf(const Session& session)
{
    return *ReaderOf(session).card;
}

Reader& Simulator::ReaderOf(const Session& session)
{
    return *m_world->Locate(session.slot)->reader;
}

std::optional<CK_USER_TYPE> Simulator::LoginOn(CK_SLOT_ID slot) const
{
    const auto found = m_logins.find(slot);
    if (found == m_logins.end()) {
        return std::nullopt;
    }
    return found->second.user;
}

bool Simulator::HasReadOnlySession(CK_SLOT_ID slot) const
{
    // Sessions left behind by a removed card are skipped, so they do not block a security officer
    // login on the next card.
    return std::any_of(m_sessions.begin(), m_sessions.end(), [slot](const auto& entry) {
        return entry.second.slot == slot && !entry.second.cardRemoved && !entry.second.readWrite;
    });
}

CK_ULONG Simulator::SessionCount(CK_SLOT_ID slot, bool readWriteOnly) const
{
    return static_cast<CK_ULONG>(
        std::count_if(m_sessions.begin(), m_sessions.end(), [&](const auto& entry) {
            return entry.second.slot == slot && !entry.second.cardRemoved &&
                   (!readWriteOnly || entry.second.readWrite);
        }));
}

void Simulator::DropSessions(CK_SLOT_ID firstSlot, CK_SLOT_ID slotCount)
{
    const auto inRange = [&](CK_SLOT_ID slot) {
        // The end is exclusive: firstSlot 4 with slotCount 2 covers 4 and 5. CloseAllSessions
        // passes 1 to hit a single slot.
        return slot >= firstSlot && slot < firstSlot + slotCount;
    };
    std::erase_if(m_sessions, [&](const auto& entry) { return inRange(entry.second.slot); });
    // Logins go with their sessions; one left behind would count for the next session opened in
    // the slot.
    std::erase_if(m_logins, [&](const auto& entry) { return inRange(entry.first); });
}

void Simulator::EndSessionsOfRemovedCard(const Reader& reader)
{
    // The module setting decides what the application sees next: with the sessions erased, their
    // handles answer CKR_SESSION_HANDLE_INVALID; with the sessions kept and marked,
    // CKR_DEVICE_REMOVED.
    if (m_world->module.removedSessions == RemovedSessions::Closed) {
        DropSessions(reader.firstSlot, reader.SlotCount());
        return;
    }
    for (auto& [handle, session] : m_sessions) {
        if (session.slot >= reader.firstSlot &&
            session.slot < reader.firstSlot + reader.SlotCount()) {
            session.cardRemoved = true;
        }
    }
    // Logins end even though the sessions stay, so nobody is logged in to a card inserted later.
    std::erase_if(m_logins, [&](const auto& entry) {
        return entry.first >= reader.firstSlot &&
               entry.first < reader.firstSlot + reader.SlotCount();
    });
}

void Simulator::DropAllSessions()
{
    // Wakes no one itself; Finalize, Reset and Load do that once the rest of their state is in
    // place.
    m_sessions.clear();
    m_logins.clear();
}

} // namespace sim
