#pragma once

// What the PIN change and PIN unblock tests share: Kelvane connected to the holder's card on
// a simulated reader (with or without a keypad), the buttons that start each operation, the
// holder's side of each dialog, and a look at what the card holds afterwards.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/testing.h>

#include <p11-kit/pkcs11.h>

#include "DialogTesting.h"
#include "KelvaneAppTest.h"
#include "RealModalLoop.h"
#include "SimulatedCard.h"

namespace pin_flow {

constexpr int kReader = 0;
inline const char kReaderName[] = "Kestrava Duo Reader 00 00";

// The holder card's secrets, as the simulated card is made.
inline const char kPin1[] = "1234";
inline const char kPin2[] = "123456";
inline const char kPuk[] = "12345678";

enum class Operation
{
    Change,
    Unblock,
    Check
};

// Where the button that starts the operation sits among a page's buttons (export, change,
// unblock, details, check).
std::size_t PageButtonOf(Operation operation);

// The dialogs one action is expected to show, in order, built at run time so that a table
// of cases can hold them.
using Expectation = std::shared_ptr<const wxModalExpectation>;
template <class E> Expectation Expect(E expectation)
{
    return std::make_shared<E>(std::move(expectation));
}
// Runs the action with exactly those dialogs expected, as wxTEST_DIALOG does.
void WithDialogs(const std::function<void()>& action, const std::vector<Expectation>& dialogs);

// The tries label of a PIN dialog ("PIN1 Tries Left = 3"); empty when it has none.
std::string TriesLabel(wxDialog& dialog);

// The holder at a keyboard dialog of the operation: types the first secret (current PIN or
// PUK) and the new PIN twice (a check: the PIN alone), and presses OK; or presses Cancel. Either
// way the tries label shown goes to *tries when given, and whileShown runs before the holder acts.
Expectation TypeAndConfirm(Operation operation, const std::string& first, const std::string& newPin,
                           std::string* tries = nullptr, std::function<void()> whileShown = {});
Expectation CancelKeyboardDialog(Operation operation, std::string* tries = nullptr,
                                 std::function<void()> whileShown = {});

// The holder at a pinpad dialog of the operation. With the reader's keypad held, waits until
// the reader prompts, notes the tries label, runs whileShown and lets the holder finish what
// the keypad script says. Without (a refusal that comes at once), lets the dialog end by
// itself.
Expectation OnReaderKeypad(Operation operation, std::string* tries = nullptr,
                           std::function<void()> whileShown = {});
Expectation PinPadEndingAtOnce(Operation operation);

// The answer of the module's token in the slot to a login with this secret now, in a
// session of its own (a wrong one costs a try). The session is read-only: a write-protected
// token takes a PIN check too.
CK_RV TokenAnswerToLogin(CK_FUNCTION_LIST_PTR module, CK_SLOT_ID slot, CK_USER_TYPE user,
                         const std::string& secret);

// Every wipe of the bytes the PIN flows hand to the module, while the object lives: where
// they were, how many, whether all were zero right after, and how many module calls had
// returned by then. The journal keeps where each PIN was; a wipe at that address tells its
// length and when it went.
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
    // The wipe of the bytes at this address, which must have happened exactly once.
    Wipe Of(const void* address) const;
};

// The error question, answered.
Expectation ExpectRetryQuestion(const std::string& message, int answer,
                                std::function<void()> whileShown = {});

class PinFlowTest : public KelvaneAppTest
{
protected:
    // Kelvane started and connected to the holder's card, in a reader with or without a
    // keypad; cardOptions are lines added to the card's section ("pin_flags = cumulative\n"),
    // pin1TokenOptions to its PIN1 application's token ("write_protected = yes\n").
    // The journal is emptied and the log marked afterwards.
    void Connect(bool pinpad = false, const std::string& cardOptions = "",
                 const std::string& pin1TokenOptions = "");
    // Kelvane started on the state and connected, the connect's own boxes expected.
    void ConnectTo(const std::string& state, const std::vector<Expectation>& connectDialogs = {});

    // The slots of the holder card's PIN1 and PIN2 applications.
    CK_SLOT_ID Pin1Slot() const;
    CK_SLOT_ID Pin2Slot() const;
    CK_SLOT_ID PinSlot(bool isPin2) const { return isPin2 ? Pin2Slot() : Pin1Slot(); }

    // Presses the button that starts the operation for PIN1 or PIN2.
    void Start(Operation operation, bool isPin2);

    // The card's answer to a user login with this PIN now, through the program's module, in a
    // session of its own (a wrong one costs a try).
    CK_RV CardAnswerToLogin(CK_SLOT_ID slot, CK_USER_TYPE user, const std::string& secret);

    // Holds the reader's keypad, so that the next keypad call waits for a test's step.
    static void HoldKeypad();
    // Queues what the holder types on the keypad for one operation: a change takes both
    // PINs in one call; an unblock the PUK at its login, then the new PIN; a check the PIN
    // at its login.
    static void QueueKeypad(Operation operation, const char* first, const char* second);

    // The functions the module received since the connection.
    static std::vector<std::string> Calls() { return JournalFunctions(); }
    // The calls of a PIN2 operation: before anything else, the two slot information calls
    // that make sure PIN2's slot is on the card's reader.
    static std::vector<std::string> AfterReaderCheck(std::vector<std::string> calls);
    // The slots of the sessions opened since the connection.
    static std::vector<CK_SLOT_ID> SessionSlots();
    // The sessions open right now, one description each: at a box or a question, none of the
    // operation's may be left.
    static std::vector<std::string> SessionsOpen();
};

} // namespace pin_flow
