#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A target that refuses inputs longer than the field it stands for tells libFuzzer so, before
// libFuzzer reads its flags: without the limit, libFuzzer grows its inputs to 4096 bytes and
// most of the run goes to inputs the target turns away at once. The limit goes in front of the
// command line's own flags, so a -max_len given there still wins. Call from
// LLVMFuzzerInitialize, which may change the arguments.
inline void LimitInputLength(int* argc, char*** argv, std::size_t longest)
{
    static std::string flag;
    static std::vector<char*> arguments;
    flag = "-max_len=" + std::to_string(longest);
    arguments.assign(*argv, *argv + *argc);
    arguments.insert(arguments.begin() + (arguments.empty() ? 0 : 1), flag.data());
    arguments.push_back(nullptr);
    *argc = static_cast<int>(arguments.size() - 1);
    *argv = arguments.data();
}
