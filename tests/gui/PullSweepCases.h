#pragma once

// The cases of the sweep that pulls the card, or kills pcscd, at each command of a flow
// (PullSweepTest.cpp): the flows, the ways, and the command numbers of each flow.

#include <ostream>
#include <string>
#include <vector>

#include <p11-kit/pkcs11.h>

namespace pull_sweep {

// The bench's keypad reader; 0 and 1 are vpcd's plain readers.
constexpr int kKeypadReader = 2;

enum class Action
{
    Connect,
    Change,
    Unblock
};

struct SweepFlow
{
    const char* name;
    Action action;
    bool pin2;
    int reader;
    // The commands the flow sends the card from the click to its end, in OpenSC's order,
    // measured on the bench; a case at a higher number is a plain run.
    int commands;
    // Of those, counted from 0, the ones the selection always runs: those that carry a PIN
    // or PUK (VERIFY with data, CHANGE REFERENCE DATA, RESET RETRY COUNTER), and those at
    // which the sweep found a box to mend.
    std::vector<int> chosenCommands;

    // Whether the selection always runs the command.
    bool Chosen(int command) const;

    // OpenSC gives each reader four slots from its own base: the card's PIN1 application is
    // the first, its PIN2 application the second.
    CK_SLOT_ID CardSlot() const { return static_cast<CK_SLOT_ID>(reader) * 4; }
    CK_SLOT_ID PinSlot() const { return CardSlot() + (pin2 ? 1 : 0); }
    std::string PinName() const { return pin2 ? "PIN2" : "PIN1"; }
    std::string StateKey() const { return pin2 ? "pin2" : "pin1"; }
    // The personalised PIN, or the PUK for an unblock.
    std::string LoginSecret() const;
    // What the holder sets: digits that appear in no text of the program; eight for an
    // unblock, which a keypad reader takes with the PUK's bounds.
    std::string NewPin() const;
    std::string WrongPin() const { return pin2 ? "999999" : "9999"; }
    // Whether the flow, run with nothing pulled, changes or unblocks the PIN on OpenSC: its
    // keypad unblock is refused before the reader is asked.
    bool SucceedsOnTheBench() const
    {
        return !(action == Action::Unblock && reader == kKeypadReader);
    }
    // Whether the box is the one the flow ends with on the bench even with nothing pulled.
    bool RefusedAnyway(const std::string& box) const;
};

struct SweepWay
{
    const char* name;
    const char* verb; // the bench's: "pull" or "kill-pcscd"
    const char* when; // "before" or "after"
};

struct SweepCase
{
    SweepFlow flow;
    SweepWay way;
    int command; // counted from 0: the bench lets the card answer this many first
    // The window follows the card reader (Settings > Follow the card reader): the watch,
    // not Connect, reads the card, and empties the window once it is gone.
    bool following;
    bool selected;
    std::string label;
    const char* name; // label's text
};

inline void PrintTo(const SweepCase& c, std::ostream* out)
{
    *out << c.name;
}

// Whether a command, as the card's journal has it ("00240001... -> 9000"), carries a PIN or a
// PUK, or would from a keypad reader: VERIFY with data, CHANGE REFERENCE DATA, RESET RETRY
// COUNTER.
bool CarriesASecret(const std::string& journalLine);

// The cases the test command runs: with the watch off, for each flow and way every fourth
// command (a different fourth for each way) and the chosen commands; with it on, the card
// pulled before and after each chosen command, and pcscd killed at one command of each flow.
std::vector<SweepCase> SelectedCases();
// The other cases, which the whole sweep runs too.
std::vector<SweepCase> OtherCases();

} // namespace pull_sweep
