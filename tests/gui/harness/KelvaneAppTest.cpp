#include "KelvaneAppTest.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <wx/app.h>
#include <wx/utils.h>

#include "SimControl.h"
#include "app/MyApp.h"
#include "card/ModulePath.h"
#include "gui/MyKelvaneFrame.h"

namespace fs = std::filesystem;

namespace {

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

std::string WithoutTimestamp(const std::string& line)
{
    static const std::regex timestamp(R"(^\d{2}-\d{2}-\d{4} \d{2}:\d{2}:\d{2}: )");
    return std::regex_replace(line, timestamp, "", std::regex_constants::format_first_only);
}

void KelvaneAppTest::SetUp()
{
    char pattern[] = "/tmp/kelvane-home-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_home = pattern;
    setenv("HOME", m_home.c_str(), 1);

    fs::create_directories(fs::path(kPkcs11ModulePath).parent_path());
    UseSimulatedMiddleware();
    sim_reset();
}

void KelvaneAppTest::TearDown()
{
    if (m_running)
        ExitKelvane();
    std::error_code ignored;
    fs::permissions(m_home, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (const auto& entry : fs::recursive_directory_iterator(m_home, ignored))
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(m_home, ignored);
    UseSimulatedMiddleware();
}

std::string KelvaneAppTest::SettingsFilePath() const
{
    return m_home + "/.Kelvane";
}

std::string KelvaneAppTest::LogFilePath() const
{
    return m_home + "/.Kelvane-data/KelvaneLogs.txt";
}

void KelvaneAppTest::WriteSettingsFile(const std::string& text) const
{
    std::ofstream(SettingsFilePath(), std::ios::binary) << text;
}

std::string KelvaneAppTest::ReadSettingsFile() const
{
    return ReadWholeFile(SettingsFilePath());
}

std::string KelvaneAppTest::ReadLogFile() const
{
    return ReadWholeFile(LogFilePath());
}

std::vector<std::string> KelvaneAppTest::LogMessages() const
{
    std::vector<std::string> messages;
    std::istringstream lines(ReadLogFile());
    for (std::string line; std::getline(lines, line);)
        messages.push_back(WithoutTimestamp(line));
    return messages;
}

void KelvaneAppTest::MarkLog()
{
    m_logMark = LogMessages().size();
}

std::vector<std::string> KelvaneAppTest::NewLogMessages() const
{
    std::vector<std::string> all = LogMessages();
    if (all.size() <= m_logMark)
        return {};
    return {all.begin() + static_cast<std::ptrdiff_t>(m_logMark), all.end()};
}

void KelvaneAppTest::UseSimulatedMiddleware() const
{
    UseModuleFile(KELVANE_SIM_MODULE_FILE);
}

void KelvaneAppTest::UseModuleFile(const std::string& path) const
{
    RemoveModuleFile();
    fs::create_symlink(path, kPkcs11ModulePath);
}

void KelvaneAppTest::RemoveModuleFile() const
{
    std::error_code ignored;
    fs::remove(kPkcs11ModulePath, ignored);
}

bool KelvaneAppTest::StartKelvane()
{
    m_running = App().OnInit();
    ProcessEvents();
    return m_running;
}

void KelvaneAppTest::ExitKelvane()
{
    if (wxWindow* window = wxTheApp->GetTopWindow())
        window->Close(true);
    ProcessEvents();
    App().OnExit();
    m_running = false;
}

MyApp& KelvaneAppTest::App() const
{
    return wxGetApp();
}

MyKelvaneFrame& KelvaneAppTest::Window() const
{
    auto* frame = dynamic_cast<MyKelvaneFrame*>(wxTheApp->GetTopWindow());
    EXPECT_NE(frame, nullptr) << "Kelvane has no main window";
    return *frame;
}

void KelvaneAppTest::ProcessEvents()
{
    for (int round = 0; round < 3; ++round) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        wxYield();
    }
}
