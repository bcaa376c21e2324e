/*
 * Replays a journal of PKCS#11 calls in order and describes each breach of the rules on sessions,
 * logins and threads. The session and login checks each feed every call to an OpenSessions of
 * their own, which tracks the open handles and reports each closing through a callback.
 * ReadRecordedModuleJournal turns the recording module's text lines into the same SimCallRecord
 * entries, so the checks need not know where a journal came from. They keep no state between runs,
 * but depend on the calls being in the order they were entered.
 */
#include "ModuleCallRules.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string_view>

namespace {

std::string CallText(const SimCallRecord& call)
{
    return std::string(call.function) + " (call " + std::to_string(call.sequence) + ")";
}

// The string_view makes this a comparison of the text; two plain char pointers would compare
// addresses.
bool Is(const SimCallRecord& call, std::string_view function)
{
    return function == call.function;
}

// The sessions the journal shows open at each point, with the call that opened each.
class OpenSessions
{
public:
    // Follows one call; for each session the call closes, onClose(opening, closing) runs.
    template <class OnClose> void Follow(const SimCallRecord& call, OnClose onClose)
    {
        // A failed open gives no handle to track. A handle seen again replaces its older entry, so
        // the latest opening is the one described.
        if (Is(call, "C_OpenSession") && call.result == CKR_OK) {
            m_open.insert_or_assign(call.session, call);
        } else if (Is(call, "C_CloseSession")) {
            // A failed close still ends the program's use of the handle.
            if (const auto session = m_open.find(call.session); session != m_open.end()) {
                // The callback runs before the erase because it receives a reference to the map's
                // own entry.
                onClose(session->second, call);
                m_open.erase(session);
            }
        } else if (Is(call, "C_CloseAllSessions") || Is(call, "C_Finalize")) {
            for (auto session = m_open.begin(); session != m_open.end();) {
                // C_CloseAllSessions ends the sessions of one slot, C_Finalize those of all slots.
                // With session 1 on slot 0 and session 2 on slot 1, C_CloseAllSessions on slot 0
                // closes session 1 and skips session 2.
                if (Is(call, "C_CloseAllSessions") && session->second.slot != call.slot) {
                    ++session;
                    continue;
                }
                onClose(session->second, call);
                session = m_open.erase(session);
            }
        }
    }

    // The slot of an open session, or SIM_NOT_APPLICABLE when the journal did not see it
    // opened (it was opened before the journal was last cleared).
    CK_SLOT_ID SlotOf(CK_SESSION_HANDLE session) const
    {
        const auto open = m_open.find(session);
        return open == m_open.end() ? SIM_NOT_APPLICABLE : open->second.slot;
    }

    const std::map<CK_SESSION_HANDLE, SimCallRecord>& Open() const { return m_open; }

private:
    std::map<CK_SESSION_HANDLE, SimCallRecord> m_open;
};

std::string SessionText(const SimCallRecord& opening)
{
    return "session " + std::to_string(opening.session) + " on slot " +
           std::to_string(opening.slot) + " opened by " + CallText(opening);
}

} // namespace

std::vector<std::string> SessionsLeftOpen(const std::vector<SimCallRecord>& journal)
{
    OpenSessions sessions;
    // Closings need no action here: whatever is still in the map after the last call was left
    // open.
    for (const SimCallRecord& call : journal)
        sessions.Follow(call, [](const SimCallRecord&, const SimCallRecord&) {});
    std::vector<std::string> leftOpen;
    for (const auto& [handle, opening] : sessions.Open())
        leftOpen.push_back(SessionText(opening) + " was never closed");
    return leftOpen;
}

std::vector<std::string> LoginsNotLoggedOut(const std::vector<SimCallRecord>& journal)
{
    OpenSessions sessions;
    // Logins still in force, by the session they were made on.
    std::map<CK_SESSION_HANDLE, SimCallRecord> loggedIn;
    std::vector<std::string> breaches;
    // PKCS#11 shares the login state among an application's sessions with a token, so a logout on
    // session 2 ends a login made on session 1 of the same slot. Two sessions of unknown slot must
    // not match each other, hence the SIM_NOT_APPLICABLE test; such a session matches only itself.
    const auto sameToken = [&](CK_SESSION_HANDLE a, CK_SESSION_HANDLE b) {
        const CK_SLOT_ID slot = sessions.SlotOf(a);
        return a == b || (slot != SIM_NOT_APPLICABLE && slot == sessions.SlotOf(b));
    };

    for (const SimCallRecord& call : journal) {
        // Only null_pins of 1 marks a keypad login; 0 and the unknown -1 are both held to the
        // logout rule.
        if (Is(call, "C_Login") && call.result == CKR_OK && call.null_pins != 1) {
            loggedIn.insert_or_assign(call.session, call);
        } else if (Is(call, "C_Logout")) {
            std::erase_if(loggedIn,
                          [&](const auto& login) { return sameToken(login.first, call.session); });
        }
        // Only the session that made the login counts here, even if others stay open on the slot.
        // Opening session 1 (call 1), logging in (call 2) and closing it (call 3) reports call 2
        // as not logged out before call 3.
        sessions.Follow(call, [&](const SimCallRecord& opening, const SimCallRecord& closing) {
            if (const auto login = loggedIn.find(opening.session); login != loggedIn.end()) {
                breaches.push_back(CallText(login->second) + " on " + SessionText(opening) +
                                   " was not followed by C_Logout before " + CallText(closing));
                // Forgotten once reported, or the loop after the journal would report the same
                // login again.
                loggedIn.erase(login);
            }
        });
    }
    // What remains includes logins on sessions whose opening the journal did not see, as Follow
    // reports no closing for those. The text therefore names the session but no slot.
    for (const auto& [session, login] : loggedIn)
        breaches.push_back(CallText(login) + " on session " + std::to_string(session) +
                           " was never followed by C_Logout");
    return breaches;
}

std::vector<std::string> CallsOffTheMainThread(const std::vector<SimCallRecord>& journal,
                                               unsigned long mainThread)
{
    std::vector<std::string> breaches;
    for (const SimCallRecord& call : journal) {
        if (call.thread_id == mainThread)
            continue;
        // Both conditions are needed: a C_Login with a typed PIN from a worker thread is still a
        // breach.
        const bool keypadCall =
            (Is(call, "C_Login") || Is(call, "C_SetPIN") || Is(call, "C_InitPIN")) &&
            call.null_pins == 1;
        if (!keypadCall)
            breaches.push_back(CallText(call) + " came from thread " +
                               std::to_string(call.thread_id) + ", not from the main thread " +
                               std::to_string(mainThread));
    }
    return breaches;
}

namespace {

// The value of a "name=value" field of a journal line, or nothing.
std::optional<std::string> Field(const std::vector<std::string>& fields, std::string_view name)
{
    // The size test keeps the index of the equals sign in range, and the sign itself rejects
    // longer names that begin alike. A field with nothing after the sign gives an empty string,
    // not an absent value.
    for (const std::string& field : fields)
        if (field.size() > name.size() && field.compare(0, name.size(), name) == 0 &&
            field[name.size()] == '=')
            return field.substr(name.size() + 1);
    return std::nullopt;
}

unsigned long Number(const std::optional<std::string>& text, unsigned long none = 0)
{
    // Base 0 lets the prefix decide: "0x10" reads as 16 and "16" as 16 too. Text that starts with
    // no number makes std::stoul throw.
    return text ? std::stoul(*text, nullptr, 0) : none;
}

CK_USER_TYPE UserType(const std::optional<std::string>& name)
{
    if (name == "CKU_SO")
        return CKU_SO;
    if (name == "CKU_USER")
        return CKU_USER;
    if (name == "CKU_CONTEXT_SPECIFIC")
        return CKU_CONTEXT_SPECIFIC;
    // A type without one of these names is read as a number.
    return Number(name);
}

} // namespace

RecordedModuleJournal ReadRecordedModuleJournal(const std::string& path)
{
    RecordedModuleJournal journal;
    // The calls under way, each with the number it entered with, by thread.
    std::map<unsigned long, std::vector<SimCallRecord>> underWay;
    unsigned long entered = 0;
    std::ifstream lines(path);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string event, function;
        unsigned long thread = 0;
        words >> event >> function >> thread;
        std::vector<std::string> fields;
        for (std::string field; words >> field;)
            fields.push_back(field);

        if (event == "enter") {
            SimCallRecord call{};
            call.sequence = ++entered;
            // The record starts zeroed and the last byte is never written, so a name cut to fit
            // still ends in a null.
            std::strncpy(call.function, function.c_str(), sizeof call.function - 1);
            call.thread_id = thread;
            // Compared before the new call is added, or it would be reported as overlapping
            // itself. Calls under way on the same thread count too.
            for (const auto& [otherThread, calls] : underWay)
                for (const SimCallRecord& other : calls)
                    journal.callsAtOnce.push_back(CallText(call) + " from thread " +
                                                  std::to_string(thread) + " entered while " +
                                                  CallText(other) + " from thread " +
                                                  std::to_string(otherThread) + " ran");
            underWay[thread].push_back(call);
            continue;
        }
        if (event != "leave")
            continue;
        std::vector<SimCallRecord>& calls = underWay[thread];
        // A leave is paired with the thread's latest enter. One without a matching enter, as when
        // the journal was emptied during the call, is skipped.
        if (calls.empty() || calls.back().function != function)
            continue;
        SimCallRecord call = calls.back();
        calls.pop_back();
        if (calls.empty())
            underWay.erase(thread);
        // A missing result counts as an error, so the call is not taken for a successful open or
        // login.
        call.result = Number(Field(fields, "rv"), CKR_GENERAL_ERROR);
        call.slot = Number(Field(fields, "slot"), SIM_NOT_APPLICABLE);
        call.session = Number(Field(fields, "session"), SIM_NOT_APPLICABLE);
        const std::optional<std::string> user = Field(fields, "user");
        call.user_type = user ? UserType(user) : SIM_NOT_APPLICABLE;
        const std::optional<std::string> pins = Field(fields, "pins");
        // No field gives -1, "null" gives 1, and other values give 0.
        call.null_pins = !pins ? -1 : *pins == "null" ? 1 : 0;
        // Calls arrive here as they return: if call 2 returns before call 1 the list holds 2, 1
        // until the sort below.
        journal.calls.push_back(call);
    }
    // In the order the calls entered, as the simulated middleware lists them.
    std::sort(
        journal.calls.begin(), journal.calls.end(),
        [](const SimCallRecord& a, const SimCallRecord& b) { return a.sequence < b.sequence; });
    return journal;
}
