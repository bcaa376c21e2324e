// Logins and PIN changes, typed by the application or on a pinpad reader's keypad.
#include "Simulator.h"

#include <utility>

namespace sim {
namespace {

std::string PinText(CK_UTF8CHAR_PTR pin, CK_ULONG length)
{
    return std::string(reinterpret_cast<const char*>(pin), length);
}

// A null pointer asks for the keypad only together with a length of 0.
bool MalformedPin(CK_UTF8CHAR_PTR pin, CK_ULONG length)
{
    return pin == nullptr && length != 0;
}

} // namespace

CK_RV Simulator::Login(CK_SESSION_HANDLE handle, CK_USER_TYPE userType, CK_UTF8CHAR_PTR pin,
                       CK_ULONG pinLength)
{
    Lock lock(m_mutex);
    const auto checks = [&]() -> CK_RV {
        if (const CK_RV rv = CheckSession(handle); rv != CKR_OK) {
            return rv;
        }
        if (userType == CKU_CONTEXT_SPECIFIC) {
            // No operation of this module ever asks for a context-specific login.
            return CKR_OPERATION_NOT_INITIALIZED;
        }
        if (userType != CKU_USER && userType != CKU_SO) {
            return CKR_USER_TYPE_INVALID;
        }
        if (MalformedPin(pin, pinLength)) {
            return CKR_ARGUMENTS_BAD;
        }
        const CK_SLOT_ID slot = FindSession(handle)->slot;
        if (const auto login = LoginOn(slot)) {
            return *login == userType ? CKR_USER_ALREADY_LOGGED_IN
                                      : CKR_USER_ANOTHER_ALREADY_LOGGED_IN;
        }
        // The security officer works in read-write sessions only.
        if (userType == CKU_SO && HasReadOnlySession(slot)) {
            return CKR_SESSION_READ_ONLY_EXISTS;
        }
        return CKR_OK;
    };
    std::optional<PinValues> given;
    if (pin != nullptr) {
        given = PinValues{PinText(pin, pinLength), {}};
    }
    return RunPinOperation(lock, handle, given, checks, [&](const PinValues& pins) -> CK_RV {
        const Session& session = *FindSession(handle);
        Card& card = CardOf(session);
        if (userType == CKU_SO && card.pukCheckedAt == PukCheck::AtInitPin) {
            // Only the length can be judged without the card.
            if (card.wrongLength == WrongLength::LengthRange &&
                !card.puk.LengthAllowed(pins.first.size())) {
                return CKR_PIN_LEN_RANGE;
            }
            m_logins[session.slot] = LoginState{CKU_SO, pins.first};
            return CKR_OK;
        }
        Pin& target = userType == CKU_SO ? card.puk : TokenOf(session).userPin;
        const CK_RV rv = VerifyPin(target, pins.first, card.wrongLength);
        if (rv == CKR_OK) {
            m_logins[session.slot] = LoginState{userType, std::nullopt};
        }
        return rv;
    });
}

CK_RV Simulator::Logout(CK_SESSION_HANDLE handle)
{
    const Lock lock(m_mutex);
    if (const CK_RV rv = CheckSession(handle); rv != CKR_OK) {
        return rv;
    }
    const CK_SLOT_ID slot = FindSession(handle)->slot;
    if (!LoginOn(slot)) {
        return CKR_USER_NOT_LOGGED_IN;
    }
    m_logins.erase(slot);
    return CKR_OK;
}

// Changes the PIN of whoever is logged in: the PUK in a security officer session, the
// token's user PIN in a user or public one.
CK_RV Simulator::SetPin(CK_SESSION_HANDLE handle, CK_UTF8CHAR_PTR oldPin, CK_ULONG oldLength,
                        CK_UTF8CHAR_PTR newPin, CK_ULONG newLength)
{
    Lock lock(m_mutex);
    const auto checks = [&]() -> CK_RV {
        if (const CK_RV rv = CheckSession(handle); rv != CKR_OK) {
            return rv;
        }
        if (MalformedPin(oldPin, oldLength) || MalformedPin(newPin, newLength) ||
            (oldPin == nullptr) != (newPin == nullptr)) {
            return CKR_ARGUMENTS_BAD;
        }
        return FindSession(handle)->readWrite ? CKR_OK : CKR_SESSION_READ_ONLY;
    };
    std::optional<PinValues> given;
    if (oldPin != nullptr && newPin != nullptr) {
        given = PinValues{PinText(oldPin, oldLength), PinText(newPin, newLength)};
    }
    return RunPinOperation(lock, handle, given, checks, [&](const PinValues& pins) -> CK_RV {
        const Session& session = *FindSession(handle);
        Card& card = CardOf(session);
        Pin& target = LoginOn(session.slot) == CKU_SO ? card.puk : TokenOf(session).userPin;
        // The new PIN is judged first, so a badly sized one costs no try of the old.
        if (!target.LengthAllowed(pins.second.size())) {
            return CKR_PIN_LEN_RANGE;
        }
        const CK_RV rv = VerifyPin(target, pins.first, card.wrongLength);
        return rv == CKR_OK ? ReplacePin(target, pins.second) : rv;
    });
}

// Sets the token's user PIN anew (unblocking it), which only the security officer may do.
CK_RV Simulator::InitPin(CK_SESSION_HANDLE handle, CK_UTF8CHAR_PTR pin, CK_ULONG pinLength)
{
    Lock lock(m_mutex);
    const auto checks = [&]() -> CK_RV {
        if (const CK_RV rv = CheckSession(handle); rv != CKR_OK) {
            return rv;
        }
        if (MalformedPin(pin, pinLength)) {
            return CKR_ARGUMENTS_BAD;
        }
        return LoginOn(FindSession(handle)->slot) == CKU_SO ? CKR_OK : CKR_USER_NOT_LOGGED_IN;
    };
    std::optional<PinValues> given;
    if (pin != nullptr) {
        given = PinValues{PinText(pin, pinLength), {}};
    }
    return RunPinOperation(lock, handle, given, checks, [&](const PinValues& pins) -> CK_RV {
        const Session& session = *FindSession(handle);
        Pin& userPin = TokenOf(session).userPin;
        const LoginState& login = m_logins.at(session.slot);
        if (login.unverifiedPuk) {
            // The card gets the PUK together with the new PIN. The new PIN is judged first,
            // so a badly sized one costs no PUK try; the PUK is checked at every unblock.
            if (!userPin.LengthAllowed(pins.first.size())) {
                return CKR_PIN_LEN_RANGE;
            }
            Card& card = CardOf(session);
            if (const CK_RV rv = VerifyPin(card.puk, *login.unverifiedPuk, card.wrongLength);
                rv != CKR_OK) {
                return rv;
            }
        }
        return ReplacePin(userPin, pins.first);
    });
}

CK_RV Simulator::RunPinOperation(Lock& lock, CK_SESSION_HANDLE handle,
                                 const std::optional<PinValues>& given,
                                 const std::function<CK_RV()>& checks,
                                 const std::function<CK_RV(const PinValues&)>& act)
{
    if (const CK_RV rv = checks(); rv != CKR_OK) {
        return rv;
    }
    if (given) {
        return act(*given);
    }
    const CK_SLOT_ID slot = FindSession(handle)->slot;
    Reader& reader = ReaderOf(*FindSession(handle));
    if (!reader.pinpad) {
        return CKR_ARGUMENTS_BAD;
    }
    // With nothing scripted the holder never types, and the reader gives up after the
    // delay like on a time-out.
    KeypadEntry entry{KeypadEntry::Kind::Timeout, {}, {}};
    if (!reader.keypad.empty()) {
        entry = std::move(reader.keypad.front());
        reader.keypad.pop_front();
    }
    // A reader that cannot do the command refuses it before prompting anyone.
    if (entry.kind == KeypadEntry::Kind::NotSupported) {
        return CKR_FUNCTION_NOT_SUPPORTED;
    }
    WaitForTheHolder(lock, handle, slot, reader.keypadDelay);

    if (!m_initialized) {
        return CKR_CRYPTOKI_NOT_INITIALIZED;
    }
    if (const Session* session = FindSession(handle); session == nullptr || session->cardRemoved) {
        const auto location = m_world->Locate(slot);
        const bool cardThere = session == nullptr && location && location->TokenHere() != nullptr;
        return cardThere ? CKR_SESSION_CLOSED : CKR_DEVICE_REMOVED;
    }
    if (entry.kind != KeypadEntry::Kind::Digits) {
        // Cancel and time-out both end here: version 2.20 has no code of its own for a
        // reader that timed out.
        return CKR_FUNCTION_CANCELED;
    }
    if (const CK_RV rv = checks(); rv != CKR_OK) {
        return rv;
    }
    return act(PinValues{entry.first, entry.second});
}

void Simulator::WaitForTheHolder(Lock& lock, CK_SESSION_HANDLE handle, CK_SLOT_ID slot,
                                 std::chrono::milliseconds delay)
{
    // A finalised library, a card that left or a closed session ends the entry at once.
    const auto interrupted = [&] {
        const Session* session = FindSession(handle);
        return !m_initialized || session == nullptr || session->cardRemoved;
    };
    const auto gateOpen = [&] {
        const auto location = m_world->Locate(slot);
        return !location || !location->reader->keypadHeld;
    };
    const auto prompt = m_promptingSlots.insert(slot);
    m_keypadChange.wait_until(lock, std::chrono::steady_clock::now() + delay, interrupted);
    m_keypadChange.wait(lock, [&] { return interrupted() || gateOpen(); });
    m_promptingSlots.erase(prompt);
}

} // namespace sim
