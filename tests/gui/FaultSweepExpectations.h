#pragma once

// What the holder should see when one module call of a card flow fails: the boxes, the log
// lines and whether the window stays connected. Worked out from what each flow promises for
// each failing function, never by running the program's code.

#include <string>
#include <vector>

#include <p11-kit/pkcs11.h>

namespace fault_sweep {

enum class FlowKind
{
    ChangePin,
    UnblockPin,
    ReaderSelection,
    Connect
};

struct FlowDescription
{
    FlowKind kind;
    bool isPin2 = false;
    bool pinPad = false;
};

// One call of the flow's successful run: the function and how many calls of that function
// came before it in the run (0 for the first), and whether a pinpad worker made it.
struct FailingCall
{
    std::string function;
    int occurrence = 0;
    bool onWorker = false;
    CK_SLOT_ID slot = 0;
};

struct Box
{
    enum class Kind
    {
        Error,
        Warning,
        Information
    };
    Kind kind;
    std::string text;
};

// Which dialog of a PIN flow the holder meets.
enum class PinDialog
{
    None,
    Keyboard,
    PinPad
};

struct Outcome
{
    PinDialog dialog = PinDialog::None;
    std::vector<Box> boxes;
    std::vector<std::string> log;
    bool connected = true;
    // Reader selection: the entries the dialog offers; empty when it does not open.
    std::vector<std::string> readerEntries;
};

// The readers of the reader-selection and connect sweeps, slot by slot, with the card in the
// first reader's slots.
struct SlotName
{
    CK_SLOT_ID slot;
    std::string reader;
};

// The name the program gives a return value in its messages.
std::string ReturnValueText(CK_RV rv);

Outcome ExpectedOutcome(const FlowDescription& flow, const FailingCall& failing, CK_RV rv,
                        const std::vector<SlotName>& slots);

} // namespace fault_sweep
