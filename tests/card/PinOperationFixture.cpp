/*
 * Scripts the card holder's side of a PIN operation and checks what the operation leaves behind on
 * the simulated card. A test loads a state, queues the holder's answers, then runs the operation,
 * which calls back into the scripted holder; each callback adds a line to what the holder met.
 * Meanwhile wipes of PIN bytes are noted along with the journal's length at that moment, which
 * places them among the module calls. The closing check matches the two by address and position,
 * so the journal must still hold the run's calls when it is made.
 */
#include "PinOperationFixture.h"

#include <algorithm>
#include <cstdio>
#include <future>

#include <wx/init.h>

#include "HolderCertificates.h"
#include "ModuleCallRules.h"
#include "SimulatedCard.h"
#include "pin/KeypadCall.h"
#include "pin/PinPadThread.h"

namespace pin_operation {

// The names end up in the holder's "told ..." lines, which tests compare as text, so renaming one
// here changes expected results.
const char* KindName(PinOutcomeKind kind)
{
    switch (kind) {
    case PinOutcomeKind::Done:
        return "Done";
    case PinOutcomeKind::Cancelled:
        return "Cancelled";
    case PinOutcomeKind::Blocked:
        return "Blocked";
    case PinOutcomeKind::WrongSecret:
        return "WrongSecret";
    case PinOutcomeKind::Locked:
        return "Locked";
    case PinOutcomeKind::SlotNotOnCardReader:
        return "SlotNotOnCardReader";
    case PinOutcomeKind::SessionFailed:
        return "SessionFailed";
    case PinOutcomeKind::LoginFailed:
        return "LoginFailed";
    case PinOutcomeKind::AnswerLost:
        return "AnswerLost";
    case PinOutcomeKind::CallFailed:
        // Leaves the switch for the return below it, which also serves a value outside the
        // enumeration.
        break;
    }
    return "CallFailed";
}

namespace {

// Shared by the observer and SecretWipes: constructing another SecretWipes empties it.
std::vector<SecretWipes::Wipe> wipesSeen;

void NoteWipe(const CK_UTF8CHAR* bytes, std::size_t length)
{
    const bool allZero = std::all_of(bytes, bytes + length, [](CK_UTF8CHAR b) { return b == 0; });
    // The address is kept for comparison only, as the memory may be gone later. The size counts
    // the calls already made: a wipe after calls #0 to #2 notes 3.
    wipesSeen.push_back({bytes, length, allZero, sim_journal_size()});
}

bool IsPinCall(const SimCallRecord& call)
{
    const std::string function = call.function;
    return function == "C_Login" || function == "C_SetPIN" || function == "C_InitPIN";
}

} // namespace

std::unique_ptr<TypedPins> ScriptedHolder::TypePins(int triesLeft)
{
    met.push_back("keyboard, " + std::to_string(triesLeft) + " tries");
    busyWhileAsked = busyWhileAsked || busyDepth != 0;
    std::optional<Typed> entry;
    if (!typed.empty()) {
        // A queued nullopt is consumed too, and then counts as a cancel, just like an empty queue.
        entry = typed.front();
        typed.pop_front();
    }
    if (!entry)
        return nullptr;
    return std::make_unique<TypedPins>(wxString::FromUTF8(entry->login),
                                       wxString::FromUTF8(entry->newPin));
}

CK_RV ScriptedHolder::EnterOnKeypad(int triesLeft, const KeypadCall& call)
{
    met.push_back("keypad, " + std::to_string(triesLeft) + " tries");
    busyWhileAsked = busyWhileAsked || busyDepth != 0;
    if (!onWorker)
        return call.Make();
    // Set up before the worker and destroyed after it, since wxThread needs wxWidgets initialised.
    const wxInitializer threads;
    std::promise<CK_RV> result;
    PinPadThread worker(call, [&](CK_RV rv) {
        // Noted before the result is set, so the caller woken by the future sees the worker's id.
        keypadThread = sim_current_thread_id();
        result.set_value(rv);
    });
    if (worker.CreateWithStack(400000) != wxTHREAD_NO_ERROR || worker.Run() != wxTHREAD_NO_ERROR) {
        ADD_FAILURE() << "no pinpad worker";
        // Returns without touching the future, which no worker would ever fulfil.
        return CKR_GENERAL_ERROR;
    }
    const CK_RV rv = result.get_future().get();
    // The worker and all it refers to live on this stack, so it must have ended before they go.
    worker.Wait();
    return rv;
}

bool ScriptedHolder::AskRetryAfterWrongSecret()
{
    met.push_back("retry question");
    if (retryAnswers.empty())
        return false;
    const bool answer = retryAnswers.front();
    retryAnswers.pop_front();
    return answer;
}

void ScriptedHolder::SayKeypadCannot()
{
    met.push_back("keypad cannot");
}

void ScriptedHolder::Tell(const PinOutcome& outcome)
{
    met.push_back(std::string("told ") + KindName(outcome.kind));
    // Counted at the moment of telling, because a session closed afterwards would no longer show.
    sessionsOpenWhenTold = SessionsLeftOpen(Journal()).size();
}

void ScriptedHolder::BusyBegins()
{
    ++busyDepth;
}

void ScriptedHolder::BusyEnds()
{
    --busyDepth;
}

SecretWipes::SecretWipes()
{
    wipesSeen.clear();
    PinBytes::ObserveWipesForTesting(NoteWipe);
}

SecretWipes::~SecretWipes()
{
    PinBytes::ObserveWipesForTesting(nullptr);
}

const std::vector<SecretWipes::Wipe>& SecretWipes::All() const
{
    return wipesSeen;
}

void PinOperationTest::LoadCard(bool keypad, const std::string& cardOptions)
{
    std::string card = HolderCardText();
    const std::string section = "[card]\n";
    // Puts the options directly after the section line, ahead of the card's own lines; the
    // holder's text must contain that line.
    card.insert(card.find(section) + section.size(), cardOptions);
    LoadState(ReaderStateText(kReaderName, card, keypad));
}

void PinOperationTest::LoadTwoReaders()
{
    LoadState("[module]\n[reader]\nname = " + std::string(kReaderName) + "\n" + HolderCardText() +
              "[reader]\nname = " + kOtherReaderName + "\n" + HolderCardText());
}

PinOutcome PinOperationTest::Run(PinOperationKind operation, PinKind pin, KeypadUse keypadUse)
{
    return RunOn({operation, pin, CardSlot(), PinSlot(pin), keypadUse});
}

PinOutcome PinOperationTest::RunOn(const PinRequest& request)
{
    // emplace destroys the previous observer before building the next, so its unhooking cannot
    // undo the new hook, and each run starts with an empty list.
    m_wipes.emplace();
    // The operation is a temporary, gone by the end of this statement, so wipes made by its
    // destruction are noted before the caller checks.
    const PinOutcome outcome = PinOperation(m_module, request, m_holder).Run();
    return outcome;
}

CK_RV PinOperationTest::AnswerToLogin(CK_SLOT_ID slot, CK_USER_TYPE user, const std::string& secret)
{
    CK_SESSION_HANDLE session = CK_INVALID_HANDLE;
    CK_RV rv = m_module->C_OpenSession(slot, CKF_SERIAL_SESSION | CKF_RW_SESSION, nullptr, nullptr,
                                       &session);
    if (rv != CKR_OK)
        return rv;
    // C_Login takes a pointer to non-const bytes, hence the copy. It is not a PinBytes and its
    // wipe goes unseen, so call this after ExpectNothingLeftBehind.
    std::string bytes = secret;
    rv = m_module->C_Login(session, user, reinterpret_cast<CK_UTF8CHAR_PTR>(bytes.data()),
                           bytes.size());
    if (rv == CKR_OK)
        m_module->C_Logout(session);
    m_module->C_CloseSession(session);
    return rv;
}

void PinOperationTest::ExpectNothingLeftBehind() const
{
    const std::vector<SimCallRecord> journal = Journal();
    EXPECT_EQ(SessionsLeftOpen(journal), std::vector<std::string>{});
    EXPECT_EQ(LoginsNotLoggedOut(journal), std::vector<std::string>{});
    EXPECT_EQ(m_holder.busyDepth, 0) << "the holder side was left busy";
    EXPECT_FALSE(m_holder.busyWhileAsked) << "busy while the holder was asked to type";
    // Needs a run first: without one no wipes were observed.
    ASSERT_TRUE(m_wipes.has_value());
    for (std::size_t index = 0; index < journal.size(); ++index) {
        const SimCallRecord& call = journal[index];
        // A null PIN was left to the reader's keypad, so there is no buffer to follow.
        if (!IsPinCall(call) || call.null_pins != 0)
            continue;
        for (const void* address : call.pin_addresses) {
            if (!address)
                continue;
            const auto wipe = std::find_if(m_wipes->All().begin(), m_wipes->All().end(),
                                           [&](const SecretWipes::Wipe& w) {
                                               // A later try may reuse an address, so wipes noted
                                               // before this call do not count; the first one after
                                               // it does.
                                               return w.address == address && w.callsBefore > index;
                                           });
            ASSERT_NE(wipe, m_wipes->All().end())
                << "the PIN given to " << call.function << " #" << index << " was never wiped";
            EXPECT_TRUE(wipe->allZero) << "the PIN given to " << call.function << " stayed";
            // As soon as it has served: no call in between but those that take it too.
            for (std::size_t later = index + 1; later < wipe->callsBefore; ++later) {
                // With C_Login as #2 and C_Logout as #3, a wipe noting 3 leaves nothing to look at
                // here, while one noting 4 fails on the logout. Had #3 been a C_SetPIN given the
                // same address, 4 would pass.
                const SimCallRecord& between = journal[later];
                const bool takesIt = IsPinCall(between) && (between.pin_addresses[0] == address ||
                                                            between.pin_addresses[1] == address);
                EXPECT_TRUE(takesIt) << "the PIN given to " << call.function << " #" << index
                                     << " was still there at " << between.function << " #" << later;
            }
        }
    }
}

} // namespace pin_operation

void PrintTo(const PinOutcome& outcome, std::ostream* out)
{
    // Room for "0x", the 16 digits a 64-bit value can need, and the terminator. CKR_PIN_INCORRECT
    // with 2 tries prints as "WrongSecret (0x000000A0) on the keyboard, 2 tries left".
    char rv[24];
    std::snprintf(rv, sizeof rv, "0x%08lX", static_cast<unsigned long>(outcome.rv));
    *out << pin_operation::KindName(outcome.kind) << " (" << rv << ") on the "
         << (outcome.way == PinEntryWay::Keypad ? "keypad" : "keyboard");
    if (outcome.triesLeft)
        *out << ", " << *outcome.triesLeft << " tries left";
}
