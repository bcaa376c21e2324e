#include "PcscBench.h"

#include <cstdio>
#include <filesystem>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

#include "TemporaryFolder.h"
#include "tests/SkipUnlessCi.h"

std::optional<std::string> Bench(const std::string& folder, const std::string& arguments)
{
    const std::string command = "KELVANE_PCSC_DIR='" + folder + "' bash '" +
                                KELVANE_PCSC_STACK_SCRIPT + "' " + arguments + " 2>&1";
    FILE* bench = popen(command.c_str(), "r");
    if (!bench)
        return std::nullopt;
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, bench))
        output += buffer;
    const int status = pclose(bench);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << "stack.sh " << arguments << " failed:\n" << output;
        return std::nullopt;
    }
    return output;
}

std::map<std::string, std::string> KeyValues(const std::string& text)
{
    std::map<std::string, std::string> values;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const auto equals = line.find('=');
        if (equals != std::string::npos)
            values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return values;
}

void PcscBenchTest::SetUp()
{
    KelvaneAppTest::SetUp();
    if (::access(KELVANE_OPENSC_MODULE, R_OK) != 0 || ::access("/usr/sbin/pcscd", X_OK) != 0)
        KELVANE_SKIP_UNLESS_CI("OpenSC's module or pcscd is not installed");
    // Not in the home folder: the base fixture's tear-down removes that, and the bench's
    // processes are found through their folder when the bench is taken down after it.
    m_bench = MakeTemporaryFolder("kelvane-pcsc");
    ASSERT_FALSE(m_bench.empty()) << "no folder for the bench";
    // Taken down even when it comes up only halfway.
    m_benchUp = true;
    // The tear-down below does not run when the test process is killed (its time ran out,
    // say), and pcscd and the card run in sessions of their own, which outlive whatever
    // ends the test's process tree: a watcher of the bench's own takes the bench down then.
    ASSERT_TRUE(Bench(m_bench, "guard " + std::to_string(::getpid())))
        << "nothing would take the bench down if this process were killed";
    const std::optional<std::string> environment = Bench(m_bench, "up '" + m_bench + "'");
    ASSERT_TRUE(environment) << "the bench did not come up";
    for (const auto& [name, value] : KeyValues(*environment))
        SetEnvironment(name, value);
    UseRecordedModule(KELVANE_OPENSC_MODULE);
}

void PcscBenchTest::TearDown()
{
    KelvaneAppTest::TearDown();
    if (m_benchUp)
        Bench(m_bench, "down");
    m_environment.clear();
    if (!m_bench.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_bench, ignored);
    }
}

std::map<std::string, std::string> PcscBenchTest::CardState() const
{
    const std::optional<std::string> state = RunBench("state");
    return state ? KeyValues(*state) : std::map<std::string, std::string>{};
}

void PcscBenchTest::SetEnvironment(const std::string& name, const std::string& value)
{
    m_environment.push_back(std::make_unique<ScopedEnvironment>(name.c_str(), value.c_str()));
}
