#include "ExternalPrograms.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/utils.h>

#include "TimeLimits.h"

namespace fs = std::filesystem;

extern char** environ;

namespace {

// The folder of the stand-ins that GIO knows as the desktop's default browser, for the whole
// process (RouteDesktopDefaultsToStandIns).
std::string g_desktopStandIns;

std::string Recorder()
{
    return (fs::path(KELVANE_STAND_INS_SCRIPT).parent_path() / "record-call.sh").string();
}

// The environment variable through which the stand-ins learn where to record.
const char kRecordVariable[] = "KELVANE_RECORDED_CALLS";

// Runs the script that sets up the stand-ins in the folder, and waits for it.
bool SetUpStandIns(const std::string& folder)
{
    const char* script = KELVANE_STAND_INS_SCRIPT;
    char* const argv[] = {const_cast<char*>(script), const_cast<char*>(folder.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, script, nullptr, nullptr, argv, environ) != 0)
        return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<ProgramCall> ParseRecords(const std::string& bytes)
{
    std::vector<std::string> fields;
    std::istringstream in(bytes);
    for (std::string field; std::getline(in, field, '\0');)
        fields.push_back(field);

    std::vector<ProgramCall> calls;
    for (std::size_t at = 0; at + 1 < fields.size();) {
        ProgramCall call{fields[at], {}};
        const std::size_t count = std::stoul(fields[at + 1]);
        at += 2;
        for (std::size_t i = 0; i < count && at < fields.size(); ++i, ++at)
            call.arguments.push_back(fields[at]);
        calls.push_back(std::move(call));
    }
    return calls;
}

} // namespace

void PrintTo(const ProgramCall& call, std::ostream* out)
{
    *out << call.program;
    for (const std::string& argument : call.arguments)
        *out << " [" << argument << "]";
}

bool ExternalPrograms::Install(const std::string& folder)
{
    if (!SetUpStandIns(folder + "/stand-ins")) {
        ADD_FAILURE() << "the stand-ins for external programs could not be set up in " << folder;
        return false;
    }
    m_standIns = folder + "/stand-ins/bin";
    m_record = folder + "/program-calls";

    const char* path = std::getenv("PATH");
    m_previousPath = path ? path : "";
    setenv("PATH", (m_standIns + ":" + m_previousPath).c_str(), 1);
    setenv(kRecordVariable, m_record.c_str(), 1);
    m_installed = true;
    return true;
}

void ExternalPrograms::Uninstall()
{
    if (!m_installed)
        return;
    setenv("PATH", m_previousPath.c_str(), 1);
    unsetenv(kRecordVariable);
    m_installed = false;
    // The next test finds the desktop's browser in place again.
    if (!g_desktopStandIns.empty() && !fs::is_symlink(g_desktopStandIns + "/default-browser"))
        fs::create_symlink(Recorder(), g_desktopStandIns + "/default-browser");
}

std::vector<std::string> ExternalPrograms::StandIns() const
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_standIns))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void ExternalPrograms::Remove(const std::string& program) const
{
    fs::remove(m_standIns + "/" + program);
    // GIO starts the browser it was told of when the process began, not the test's.
    if (program == "default-browser" && !g_desktopStandIns.empty())
        fs::remove(g_desktopStandIns + "/default-browser");
}

std::vector<ProgramCall> ExternalPrograms::Calls() const
{
    std::ifstream in(m_record, std::ios::binary);
    return ParseRecords({std::istreambuf_iterator<char>(in), {}});
}

std::vector<ProgramCall> ExternalPrograms::WaitForCalls(std::size_t count) const
{
    const auto deadline = std::chrono::steady_clock::now() + TimeLimit(std::chrono::seconds(10));
    std::vector<ProgramCall> calls = Calls();
    while (calls.size() < count && std::chrono::steady_clock::now() < deadline) {
        // The toolkit reaps the programs it started while it handles events.
        wxTheApp->ProcessPendingEvents();
        wxMilliSleep(10);
        calls = Calls();
    }
    EXPECT_GE(calls.size(), count) << "external programs started";
    return calls;
}

std::vector<ProgramCall> ExternalPrograms::WaitForCallsAndNoMore(std::size_t count) const
{
    WaitForCalls(count);
    // The recorder itself, run to the end, records a call of its own after whatever the
    // programs awaited started along with them.
    const std::string recorder = Recorder();
    const char* argv[] = {recorder.c_str(), "--end-of-calls", nullptr};
    wxExecute(argv, wxEXEC_SYNC | wxEXEC_NOEVENTS);
    std::vector<ProgramCall> calls = WaitForCalls(count + 1);
    const ProgramCall end{"record-call.sh", {"--end-of-calls"}};
    EXPECT_EQ(calls.back(), end) << "a program was started after the awaited calls";
    if (const auto own = std::find(calls.begin(), calls.end(), end); own != calls.end())
        calls.erase(own);
    return calls;
}

bool RouteDesktopDefaultsToStandIns(const std::string& folder)
{
    if (!SetUpStandIns(folder))
        return false;
    g_desktopStandIns = folder + "/bin";
    setenv("XDG_DATA_HOME", (folder + "/xdg/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder + "/xdg/config").c_str(), 1);
    return true;
}
