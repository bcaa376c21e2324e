#pragma once

#include "CardWorld.h"

#include <p11-kit/pkcs11.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sim {

// The simulated middleware behind the function list: the readers and cards, the sessions
// and logins of the one application that uses the module, and the pending slot events.
// Every operation answers what a PKCS#11 v2.20 module would; one mutex keeps the state
// whole, and it is let go while a pinpad reader waits for the holder.
class Simulator
{
public:
    static Simulator& Instance();

    // ---- PKCS#11 operations (argument checks included, boundary concerns excluded)
    CK_RV Initialize(CK_VOID_PTR initArgs);
    CK_RV Finalize(CK_VOID_PTR reserved);
    CK_RV GetInfo(CK_INFO_PTR info);
    CK_RV GetSlotList(CK_BBOOL tokenPresent, CK_SLOT_ID_PTR slots, CK_ULONG_PTR count);
    CK_RV GetSlotInfo(CK_SLOT_ID slot, CK_SLOT_INFO_PTR info);
    CK_RV GetTokenInfo(CK_SLOT_ID slot, CK_TOKEN_INFO_PTR info);
    CK_RV WaitForSlotEvent(CK_FLAGS flags, CK_SLOT_ID_PTR slot, CK_VOID_PTR reserved);

    CK_RV OpenSession(CK_SLOT_ID slot, CK_FLAGS flags, CK_SESSION_HANDLE_PTR session);
    CK_RV CloseSession(CK_SESSION_HANDLE session);
    CK_RV CloseAllSessions(CK_SLOT_ID slot);
    CK_RV GetSessionInfo(CK_SESSION_HANDLE session, CK_SESSION_INFO_PTR info);

    CK_RV Login(CK_SESSION_HANDLE session, CK_USER_TYPE userType, CK_UTF8CHAR_PTR pin,
                CK_ULONG pinLength);
    CK_RV Logout(CK_SESSION_HANDLE session);
    CK_RV InitPin(CK_SESSION_HANDLE session, CK_UTF8CHAR_PTR pin, CK_ULONG pinLength);
    CK_RV SetPin(CK_SESSION_HANDLE session, CK_UTF8CHAR_PTR oldPin, CK_ULONG oldLength,
                 CK_UTF8CHAR_PTR newPin, CK_ULONG newLength);

    CK_RV FindObjectsInit(CK_SESSION_HANDLE session, CK_ATTRIBUTE_PTR pattern, CK_ULONG count);
    CK_RV FindObjects(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE_PTR objects, CK_ULONG maxObjects,
                      CK_ULONG_PTR count);
    CK_RV FindObjectsFinal(CK_SESSION_HANDLE session);
    CK_RV GetAttributeValue(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object,
                            CK_ATTRIBUTE_PTR attributes, CK_ULONG count);

    // ---- Control. Each answers false with a reason instead of changing anything.
    // The load-time condition: not initialised, and no state until one is needed.
    void Reset();
    // Replaces the readers and cards; sessions, logins and pending events go.
    bool Load(World world, std::string& error);
    bool InsertCard(std::size_t reader, Card card, std::string& error);
    bool RemoveCard(std::size_t reader, std::string& error);
    std::optional<std::size_t> AddReader(Reader reader, std::string& error);
    std::optional<CK_OBJECT_HANDLE> AddObject(CK_SLOT_ID slot, TokenObject object,
                                              std::string& error);
    // Whether a call waits for the holder on the reader's keypad right now.
    std::optional<bool> KeypadPrompting(std::size_t reader, std::string& error);
    // A module that never says stop: while slot is not 0, C_WaitForSlotEvent reports an
    // event in that slot whenever no real one is pending; while objects is true,
    // C_FindObjects gives the last object of the search again once the real ones are out.
    void SetEndless(CK_SLOT_ID slotEvents, bool objects);
    // Runs a change of readers, cards or PINs that touches no session.
    bool Edit(const std::function<bool(World&, std::string&)>& change, std::string& error);

private:
    struct Session
    {
        CK_SLOT_ID slot = 0;
        bool readWrite = false;
        // The card left while the session was open and the module keeps such sessions
        // until they are closed: every other call on it answers CKR_DEVICE_REMOVED.
        bool cardRemoved = false;
        bool searching = false;
        std::vector<CK_OBJECT_HANDLE> found;
        std::size_t nextFound = 0;
    };
    // Who is logged in to a token; the login belongs to all the application's sessions
    // with it.
    struct LoginState
    {
        CK_USER_TYPE user = CKU_USER;
        // The PUK of a security officer login that the card has not seen yet: a middleware
        // that checks it at C_InitPIN only notes it at C_Login.
        std::optional<std::string> unverifiedPuk;
    };
    // PINs as given to C_Login, C_SetPIN or C_InitPIN, or as typed on the keypad.
    struct PinValues
    {
        std::string first;
        std::string second;
    };
    using Lock = std::unique_lock<std::mutex>;

    Simulator() = default;

    // The state to work on: loaded on first need from the start state.
    bool EnsureWorld(std::string& error);
    void DropSessions(CK_SLOT_ID firstSlot, CK_SLOT_ID slotCount);
    void DropAllSessions();
    // What the card leaving its reader does to the sessions with it and their logins.
    void EndSessionsOfRemovedCard(const Reader& reader);
    void GiveHandles(Card& card);
    void QueueSlotEvents(const Reader& reader);

    Session* FindSession(CK_SESSION_HANDLE handle);
    // The token, card and reader of a live session; a live session never outlives its card.
    Token& TokenOf(const Session& session);
    Card& CardOf(const Session& session);
    Reader& ReaderOf(const Session& session);
    std::optional<CK_USER_TYPE> LoginOn(CK_SLOT_ID slot) const;
    bool HasReadOnlySession(CK_SLOT_ID slot) const;
    // Sessions with the token in the slot now; those of a card that left do not count.
    CK_ULONG SessionCount(CK_SLOT_ID slot, bool readWriteOnly) const;
    CK_RV CheckSession(CK_SESSION_HANDLE handle);
    // What a call on a slot answers when the slot holds no token it can work with:
    // CKR_SLOT_ID_INVALID, CKR_TOKEN_NOT_PRESENT, CKR_TOKEN_NOT_RECOGNIZED; CKR_OK otherwise.
    CK_RV CheckTokenSlot(CK_SLOT_ID slot);

    // Runs a PIN operation. checks() says whether the call may go on; with PINs given,
    // act() then runs on them. Without (null PINs) the reader's keypad supplies them: the
    // lock is let go while the holder types, and checks() runs again afterwards, since a
    // card may have left or a login changed in the meantime.
    CK_RV RunPinOperation(Lock& lock, CK_SESSION_HANDLE handle,
                          const std::optional<PinValues>& given,
                          const std::function<CK_RV()>& checks,
                          const std::function<CK_RV(const PinValues&)>& act);
    // Waits, without the lock, for the reader's keypad delay and gate; returns early when
    // the session ends meanwhile.
    void WaitForTheHolder(Lock& lock, CK_SESSION_HANDLE handle, CK_SLOT_ID slot,
                          std::chrono::milliseconds delay);
    // Wakes the calls waiting on a keypad, to look again at their gate and session.
    void WakeKeypadWaiters();

    std::mutex m_mutex;
    std::condition_variable m_keypadChange;
    bool m_initialized = false;
    std::optional<World> m_world;
    std::map<CK_SESSION_HANDLE, Session> m_sessions;
    std::map<CK_SLOT_ID, LoginState> m_logins;
    std::deque<CK_SLOT_ID> m_slotEvents;
    CK_SLOT_ID m_endlessSlotEvents = 0;
    bool m_endlessObjects = false;
    // Slots whose reader is prompting for a PIN, one entry per waiting call.
    std::multiset<CK_SLOT_ID> m_promptingSlots;
    // Handles of each kind start far apart and far from slot ids, so a slot id, an object
    // or a session passed in the wrong place is refused instead of meeting a namesake.
    // They are never reused while the library is loaded.
    CK_SESSION_HANDLE m_nextSession = 0x5E550001;
    CK_OBJECT_HANDLE m_nextObject = 0x0B1E0001;
};

} // namespace sim
