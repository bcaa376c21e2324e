#pragma once

// A PIN operation on the simulated middleware without a window: a scripted holder that
// answers from a list and notes everything it was asked, the holder card in a reader with or
// without a keypad, and what the module received.

#include <cstddef>
#include <deque>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "CardLayerFixture.h"
#include "pin/PinHolder.h"
#include "pin/PinOperation.h"

// The outcome as a failing test shows it: "Done (0x00000000) on the keyboard".
void PrintTo(const PinOutcome& outcome, std::ostream* out);

namespace pin_operation {

inline const char kReaderName[] = "Kestrava Duo Reader 00 00";
inline const char kOtherReaderName[] = "Norvik Desk Reader 01 00";
// The holder card's secrets, as the simulated card is made.
inline const char kPin1[] = "1234";
inline const char kPin2[] = "123456";
inline const char kPuk[] = "12345678";

// What the holder types at one keyboard dialog: the secret that logs in and the new PIN.
struct Typed
{
    std::string login;
    std::string newPin;
};

// The holder, as a list of answers. Each keyboard dialog takes the next entry of typed (none
// left, or nullopt: the holder cancels); each retry question the next answer (none left:
// No). A keypad dialog makes the call as the worker would, on this thread, unless
// onWorker: then on a pinpad worker thread, waited for. What the keypad "types" is the
// simulated reader's script.
class ScriptedHolder final : public PinHolder
{
public:
    std::deque<std::optional<Typed>> typed;
    std::deque<bool> retryAnswers;
    bool onWorker = false;

    // Everything the holder met, in order: "keyboard, 3 tries", "keypad, 2 tries",
    // "retry question", "keypad cannot", "told Done (CKR_OK) on the keyboard".
    std::vector<std::string> met;
    // How many sessions were open when the holder was told the outcome.
    std::size_t sessionsOpenWhenTold = 0;
    // Whether the module was working for the holder at a keyboard or keypad dialog.
    bool busyWhileAsked = false;
    int busyDepth = 0;
    // The thread the last keypad call's answer came back on.
    unsigned long keypadThread = 0;

    std::unique_ptr<TypedPins> TypePins(int triesLeft) override;
    CK_RV EnterOnKeypad(int triesLeft, const KeypadCall& call) override;
    bool AskRetryAfterWrongSecret() override;
    void SayKeypadCannot() override;
    void Tell(const PinOutcome& outcome) override;
    void BusyBegins() override;
    void BusyEnds() override;
};

// Every wipe of the bytes the operation hands to the module, while the object lives.
class SecretWipes
{
public:
    struct Wipe
    {
        const void* address;
        std::size_t length;
        bool allZero;
        std::size_t callsBefore;
    };
    SecretWipes();
    ~SecretWipes();
    SecretWipes(const SecretWipes&) = delete;
    SecretWipes& operator=(const SecretWipes&) = delete;
    const std::vector<Wipe>& All() const;
};

const char* KindName(PinOutcomeKind kind);

class PinOperationTest : public CardLayerTest
{
protected:
    // The holder card in a reader with or without a keypad; cardOptions are lines of the
    // card's section ("puk_checked_at = init_pin\n").
    void LoadCard(bool keypad = false, const std::string& cardOptions = "");
    // The same card with the PIN's application on another reader's card.
    void LoadTwoReaders();

    CK_SLOT_ID CardSlot() const { return sim_reader_first_slot(0); }
    CK_SLOT_ID PinSlot(PinKind pin) const
    {
        return sim_reader_first_slot(0) + (pin == PinKind::Pin2 ? 1 : 0);
    }

    PinOutcome Run(PinOperationKind operation, PinKind pin,
                   KeypadUse keypadUse = KeypadUse::AsReported);
    PinOutcome RunOn(const PinRequest& request);

    // The card's answer to a login with this secret now, in a read-write session of its own
    // (the security officer logs in on no other; a wrong secret costs a try).
    CK_RV AnswerToLogin(CK_SLOT_ID slot, CK_USER_TYPE user, const std::string& secret);

    // Every session opened and closed, every login logged out, every PIN the module was
    // given wiped once it had served, no secret still busy: what every operation leaves.
    void ExpectNothingLeftBehind() const;

    ScriptedHolder m_holder;
    std::optional<SecretWipes> m_wipes;
};

} // namespace pin_operation
