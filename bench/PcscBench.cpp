/*
 * Reaches the bench from outside the program: a shell script moves the card, and a log file tells
 * which commands it answered. The module is the copy already loaded in this process, so bare calls
 * and the program's own share one library state.
 */
#include "PcscBench.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>

#include <dlfcn.h>

#include "card/ModulePath.h"

namespace {

std::string BenchFolder()
{
    const char* folder = std::getenv("KELVANE_PCSC_DIR");
    return folder ? folder : "";
}

bool RunBench(const std::string& verb)
{
    // The script's output goes to standard error, leaving standard output to the results.
    const std::string command = "bash '" KELVANE_PCSC_STACK_SCRIPT "' " + verb + " >&2";
    if (std::system(command.c_str()) == 0)
        return true;
    std::fprintf(stderr, "stack.sh %s failed\n", verb.c_str());
    return false;
}

} // namespace

bool PutBenchCardBack()
{
    if (BenchFolder().empty()) {
        std::fprintf(stderr, "KELVANE_PCSC_DIR is not set: no bench to use\n");
        return false;
    }
    // The card is inserted only if its removal succeeded.
    return RunBench("remove") && RunBench("insert 0");
}

std::vector<std::string> CardCommands()
{
    std::vector<std::string> commands;
    // Read from the start on each call, so callers compare sizes to find new commands; a log that
    // cannot be opened gives an empty list.
    std::ifstream log(BenchFolder() + "/card/apdu.log");
    std::string line;
    while (std::getline(log, line))
        if (!line.empty())
            commands.push_back(line);
    return commands;
}

CK_FUNCTION_LIST_PTR OpenedModule()
{
    // The program has the library open already; this only takes another reference to it.
    void* library = dlopen(kPkcs11ModulePath, RTLD_LAZY | RTLD_NOLOAD);
    // RTLD_NOLOAD gives null when the library is not loaded yet.
    if (!library)
        return nullptr;
    auto getFunctionList =
        reinterpret_cast<CK_C_GetFunctionList>(dlsym(library, "C_GetFunctionList"));
    CK_FUNCTION_LIST_PTR module = nullptr;
    if (!getFunctionList || getFunctionList(&module) != CKR_OK)
        return nullptr;
    return module;
}

std::vector<std::string> CommandsBeyond(const std::vector<std::string>& made,
                                        const std::vector<std::string>& allowed)
{
    std::map<std::string, int> left;
    for (const std::string& command : allowed)
        ++left[command];
    std::vector<std::string> beyond;
    // Each use takes one from the allowance: with A, A allowed and A, B, A, A made, B and the
    // third A are beyond.
    for (const std::string& command : made)
        if (left[command]-- <= 0)
            beyond.push_back(command);
    return beyond;
}
