#include "PullSweepCases.h"

#include <algorithm>
#include <iterator>

namespace pull_sweep {
namespace {

// Measured on OpenSC 0.23 (each case at the count itself is the plain run, which prints the
// commands it saw). A connect reads the PKCS#15 structure and asks each PIN's tries; a change
// asks the tries, verifies the PIN, changes it, logs out and asks the tries for the page; on
// the keypad the reader sends the change itself; an unblock on the keyboard resets the
// counter with the PUK, and OpenSC refuses the keypad's before anything with a PIN is sent.
// At a connect's 34th command (PIN1's tries) in the keypad reader, which tells pcscd at once
// that the card went, the session on the first application fails with the card gone.
// clang-format off
const SweepFlow kFlows[] = {
    {"ConnectInAPlainReader",    Action::Connect, false, 0,             36, {34}},
    {"ConnectInTheKeypadReader", Action::Connect, false, kKeypadReader, 36, {34}},
    {"ChangePin1OnTheKeyboard",  Action::Change,  false, 0,             5,  {1, 2}},
    {"ChangePin2OnTheKeyboard",  Action::Change,  true,  0,             5,  {1, 2}},
    {"UnblockPin1OnTheKeyboard", Action::Unblock, false, 0,             4,  {1}},
    {"ChangePin1OnTheKeypad",    Action::Change,  false, kKeypadReader, 3,  {1}},
    {"ChangePin2OnTheKeypad",    Action::Change,  true,  kKeypadReader, 3,  {1}},
    {"UnblockPin1OnTheKeypad",   Action::Unblock, false, kKeypadReader, 3,  {}},
};
// clang-format on

const SweepWay kWays[] = {
    {"PulledBefore", "pull", "before"},
    {"PulledAfter", "pull", "after"},
    {"PcscdKilledBefore", "kill-pcscd", "before"},
    {"PcscdKilledAfter", "kill-pcscd", "after"},
};

} // namespace

std::string SweepFlow::LoginSecret() const
{
    if (action == Action::Unblock)
        return "12345678";
    return pin2 ? "123456" : "1234";
}

std::string SweepFlow::NewPin() const
{
    if (action == Action::Unblock)
        return pin2 ? "86420864" : "97531975";
    return pin2 ? "864208" : "97531";
}

bool SweepFlow::RefusedAnyway(const std::string& box) const
{
    if (SucceedsOnTheBench())
        return false;
    // OpenSC 0.23 refuses the keypad unblock's command itself; later versions send it, and
    // the card refuses it.
    return box.find("CKR_ARGUMENTS_BAD") != std::string::npos ||
           box.find("CKR_USER_NOT_LOGGED_IN") != std::string::npos;
}

namespace {

bool Selected(const SweepFlow& flow, int way, int command, bool following)
{
    if (std::find(flow.chosenCommands.begin(), flow.chosenCommands.end(), command) !=
        flow.chosenCommands.end())
        return true;
    // With the watch on, pcscd's end and its return are seen at the watch's whole looks, up to
    // five seconds each, and what the watch does then is the same at every command; what the
    // flow told at each command is the watch off's to cover. So pcscd killed with the watch
    // on runs the chosen commands only.
    if (following && std::string(kWays[way].verb) == "kill-pcscd")
        return false;
    // With the watch on, the commands between those the watch off runs.
    return (command + way + (following ? 2 : 0)) % 4 == 0;
}

const std::vector<SweepCase>& AllCases()
{
    static const std::vector<SweepCase> cases = [] {
        std::vector<SweepCase> all;
        for (const bool following : {false, true})
            for (const SweepFlow& flow : kFlows)
                for (int way = 0; way < static_cast<int>(std::size(kWays)); ++way)
                    for (int command = 0; command <= flow.commands; ++command)
                        all.push_back({flow, kWays[way], command, following,
                                       Selected(flow, way, command, following),
                                       std::string(flow.name) + "_" + kWays[way].name + "_At" +
                                           std::to_string(command) +
                                           (following ? "_Following" : ""),
                                       nullptr});
        for (SweepCase& c : all)
            c.name = c.label.c_str();
        return all;
    }();
    return cases;
}

std::vector<SweepCase> CasesSelected(bool selected)
{
    std::vector<SweepCase> cases;
    for (const SweepCase& c : AllCases())
        if (c.selected == selected)
            cases.push_back(c);
    return cases;
}

} // namespace

std::vector<SweepCase> SelectedCases()
{
    return CasesSelected(true);
}

std::vector<SweepCase> OtherCases()
{
    return CasesSelected(false);
}

} // namespace pull_sweep
