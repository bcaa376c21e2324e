#pragma once

// What the holder should meet when one module call of a card flow fails, written out as one
// table per flow: the calls of the flow's successful run in their order, each named by its
// function and its occurrence in the run, next to the dialogs, boxes and log lines its failure
// must bring. Worked out from what each flow promises, never by running the program's code.

#include <string>
#include <vector>

#include <p11-kit/pkcs11.h>

namespace fault_sweep {

// The window's flows here; the PIN operations' calls fail in turn in the card tests
// (tests/card/PinFaultSweepTest.cpp), as outcomes.
enum class FlowKind
{
    ReaderSelection,
    Connect
};

struct FlowDescription
{
    FlowKind kind;
};

// One box the holder meets, in order.
struct Meeting
{
    enum class Kind
    {
        Error,
        Warning
    };
    Kind kind;
    std::string text; // the box's message
};

struct Outcome
{
    std::vector<Meeting> meetings;
    std::vector<std::string> log;
    bool connected = true;
    // Reader selection: the entries the dialog offers; empty when it does not open.
    std::vector<std::string> readerEntries;
};

// One call of the flow's successful run, and what the holder meets when it fails.
struct SweepRow
{
    std::string function;
    int occurrence = 1; // 1 for the function's first call in the run
    Outcome whenFailing;
};

struct SweepTable
{
    Outcome success;
    // Every call of the successful run, in its order.
    std::vector<SweepRow> rows;
};

// The readers of the reader-selection and connect sweeps, slot by slot, with the card in the
// first reader's slots.
struct SlotName
{
    CK_SLOT_ID slot;
    std::string reader;
};

// The flow's table. In its texts "%s" stands for the name of the return value the failing
// call answers, and in its boxes "%w" for the sentence under a box whose return value says
// the card went.
SweepTable TableOf(const FlowDescription& flow, const std::vector<SlotName>& slots);

// The outcome with the return value's name put in place of each "%s".
Outcome WithReturnValue(Outcome outcome, CK_RV rv);

// The name the program gives a return value in its messages.
std::string ReturnValueText(CK_RV rv);

} // namespace fault_sweep
