#include "PullSweepCases.h"

#include <algorithm>
#include <iterator>

namespace pull_sweep {
namespace {

// Measured on OpenSC 0.23 and 0.26 (each case at the count itself is the plain run, which
// prints the commands it saw and fails when one that carries a PIN or PUK is not chosen). A
// connect reads the PKCS#15 structure and asks each PIN's tries; a change asks the tries,
// verifies the PIN, changes it, logs out (0.23 only: 0.26 sends no logout, so its keyboard
// flows are a command shorter) and asks the tries for the page; on the keypad the reader
// sends the change itself; an unblock on the keyboard resets the counter with the PUK. The
// keypad's unblock OpenSC 0.23 refuses before anything with a PUK is sent; 0.26 sends its
// RESET RETRY COUNTER at 1, which the card refuses. At a connect's 34th command (PIN1's
// tries) in the keypad reader, which tells pcscd at once that the card went, the session on
// the first application fails with the card gone.
// clang-format off
const SweepFlow kFlows[] = {
    {"ConnectInAPlainReader",    Action::Connect, false, 0,             36, {34}},
    {"ConnectInTheKeypadReader", Action::Connect, false, kKeypadReader, 36, {34}},
    {"ChangePin1OnTheKeyboard",  Action::Change,  false, 0,             5,  {1, 2}},
    {"ChangePin2OnTheKeyboard",  Action::Change,  true,  0,             5,  {1, 2}},
    {"UnblockPin1OnTheKeyboard", Action::Unblock, false, 0,             4,  {1}},
    {"ChangePin1OnTheKeypad",    Action::Change,  false, kKeypadReader, 3,  {1}},
    {"ChangePin2OnTheKeypad",    Action::Change,  true,  kKeypadReader, 3,  {1}},
    {"UnblockPin1OnTheKeypad",   Action::Unblock, false, kKeypadReader, 3,  {1}},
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

bool SweepFlow::Chosen(int command) const
{
    return std::find(chosenCommands.begin(), chosenCommands.end(), command) != chosenCommands.end();
}

bool CarriesASecret(const std::string& journalLine)
{
    const std::string instruction = journalLine.substr(2, 2);
    // Class, instruction and parameters are eight digits; data follows them with its length
    // first, where two digits alone are the length of the answer asked for.
    const bool data = journalLine.find(" -> ") > 10;
    return (instruction == "20" && data) || instruction == "24" || instruction == "2C";
}

namespace {

bool Selected(int flowIndex, int way, int command, bool following)
{
    const SweepFlow& flow = kFlows[flowIndex];
    if (!following)
        return flow.Chosen(command) || (command + way) % 4 == 0;
    // With the watch on, what a flow tells at each command is the watch off's to cover; the
    // watch's part is what follows the flow: letting go of the card that went and reading it
    // again. So the card is pulled before and after each chosen command only, and pcscd,
    // whose end and return the watch sees only at its whole looks, is killed at one command
    // of each flow, before or after by turns.
    if (std::string(kWays[way].verb) == "pull")
        return flow.Chosen(command);
    return command == flow.chosenCommands.front() && way == 2 + flowIndex % 2;
}

const std::vector<SweepCase>& AllCases()
{
    static const std::vector<SweepCase> cases = [] {
        std::vector<SweepCase> all;
        for (const bool following : {false, true})
            for (int flowIndex = 0; flowIndex < static_cast<int>(std::size(kFlows)); ++flowIndex)
                for (int way = 0; way < static_cast<int>(std::size(kWays)); ++way)
                    for (int command = 0; command <= kFlows[flowIndex].commands; ++command) {
                        const SweepFlow& flow = kFlows[flowIndex];
                        all.push_back({flow, kWays[way], command, following,
                                       Selected(flowIndex, way, command, following),
                                       std::string(flow.name) + "_" + kWays[way].name + "_At" +
                                           std::to_string(command) +
                                           (following ? "_Following" : ""),
                                       nullptr});
                    }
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
