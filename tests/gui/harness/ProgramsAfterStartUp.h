#pragma once

// The fixture of the tests of what Kelvane starts (the help, log and version-history
// viewers): Kelvane started with the settings given, and the external programs it starts
// after its start-up, which itself runs the desktop settings tool twice.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KelvaneAppTest.h"

class ProgramsAfterStartUpTest : public KelvaneAppTest
{
protected:
    // Writes the settings file (when given), starts Kelvane and waits for its start-up calls.
    void StartWithSettings(const std::string& settings)
    {
        if (!settings.empty())
            WriteSettingsFile(settings);
        ASSERT_TRUE(StartKelvane());
        m_startUpCalls = Programs().WaitForCalls(2).size();
    }

    // The calls since start-up, once there are `count` of them and nothing else was started.
    std::vector<ProgramCall> CallsSinceStartUp(std::size_t count)
    {
        std::vector<ProgramCall> calls = Programs().WaitForCallsAndNoMore(m_startUpCalls + count);
        calls.erase(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(m_startUpCalls));
        return calls;
    }

    // The folder of this test executable, beside which the program's documents lie, found
    // apart from the program's own way of finding it.
    static std::string ExecutableFolder()
    {
        return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    }

private:
    std::size_t m_startUpCalls = 0;
};
