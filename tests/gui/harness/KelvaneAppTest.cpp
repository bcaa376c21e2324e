#include "KelvaneAppTest.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <utility>

#include <wx/app.h>
#include <wx/config.h>
#include <wx/utils.h>

#include "MainWindowAccess.h"
#include "ModuleCallRules.h"
#include "SimControl.h"
#include "SimulatedCard.h"
#include "TemporaryFolder.h"
#include "app/MyApp.h"
#include "app/SettingsStore.h"
#include "card/ModulePath.h"
#include "cert/ValidityClock.h"
#include "gui/MyKelvaneFrame.h"

namespace fs = std::filesystem;

namespace {

// The settings entry of Settings > Follow the card reader, as the settings file names it.
const char kFollowCardReaderEntry[] = "FollowCardReader";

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
    // For example, "05-03-2014 09:15:00: Ready" becomes "Ready"; a line without such a prefix
    // comes back unchanged.
    static const std::regex timestamp(R"(^\d{2}-\d{2}-\d{4} \d{2}:\d{2}:\d{2}: )");
    return std::regex_replace(line, timestamp, "", std::regex_constants::format_first_only);
}

void KelvaneAppTest::SetUp()
{
    m_folder = MakeTemporaryFolder("kelvane-test");
    ASSERT_FALSE(m_folder.empty()) << "no folder for the test";
    m_home = m_folder + "/home";
    fs::create_directory(m_home);
    // Set before the program starts, so that the settings and log paths below, built from the same
    // folder, are the ones it uses.
    setenv("HOME", m_home.c_str(), 1);
    ASSERT_TRUE(m_programs.Install(m_folder));

    fs::create_directories(fs::path(kPkcs11ModulePath).parent_path());
    UseSimulatedMiddleware();
    sim_reset();
    // SetUp runs on the main thread, so this is the id that the journal's calls are compared with
    // at the end.
    m_mainThread = sim_current_thread_id();
    // Every test reads its certificates on the same day, whenever it runs: the certificates
    // the tests make by default last from 2012 to 2017, the holder card's start in 2024, so
    // on this day none has expired or ends soon, and a connect logs no line about it.
    FixValidityNow(kTestDay);
}

void KelvaneAppTest::TearDown()
{
    ExpectModuleRulesKept();
    // A test may have exited the program itself, or never started it.
    if (m_running)
        ExitKelvane();
    m_programs.Uninstall();
    std::error_code ignored;
    // A test may have left folders read-only, which would stop their content from being removed.
    // The top folder comes first because the iterator does not return it, and each folder below is
    // opened up before the iterator steps into it.
    fs::permissions(m_folder, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (const auto& entry : fs::recursive_directory_iterator(m_folder, ignored))
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(m_folder, ignored);
    // A test may have removed the module link or pointed it at another file, so the next one finds
    // the usual link again.
    UseSimulatedMiddleware();
    FixValidityNow(std::nullopt);
}

void KelvaneAppTest::ExpectModuleRulesKept() const
{
    const std::vector<std::string> none;
    std::vector<SimCallRecord> journal;
    if (const std::optional<std::string> recorded = RecordingJournal()) {
        RecordedModuleJournal calls = ReadRecordedModuleJournal(*recorded);
        // The module path is opened by its name, and a name that an earlier test of the same
        // process loaded gives that test's library again, whatever the path now leads to.
        EXPECT_FALSE(calls.calls.empty() && sim_journal_size() != 0)
            << "the program's calls reached the simulated middleware, not the module behind the "
               "recording module, which an earlier test of this process had loaded by the same "
               "path: run the test in a process of its own";
        EXPECT_EQ(calls.callsAtOnce, none);
        journal = std::move(calls.calls);
    } else {
        EXPECT_FALSE(sim_overlap_detected()) << "two module calls ran at the same time";
        journal = Journal();
    }
    EXPECT_EQ(SessionsLeftOpen(journal), none);
    EXPECT_EQ(LoginsNotLoggedOut(journal), none);
    EXPECT_EQ(CallsOffTheMainThread(journal, m_mainThread), none);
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
    // The mark is a count of lines: with 5 at the mark and 7 later, NewLogMessages returns the
    // last 2.
    m_logMark = LogMessages().size();
}

std::vector<std::string> KelvaneAppTest::NewLogMessages() const
{
    std::vector<std::string> all = LogMessages();
    // Also covers a log that has become shorter than the mark, where the iterator below would pass
    // the end.
    if (all.size() <= m_logMark)
        return {};
    return {all.begin() + static_cast<std::ptrdiff_t>(m_logMark), all.end()};
}

void KelvaneAppTest::UseEnglishSystemLanguage()
{
    // Both variables take precedence over LANG, so they must go for LANG to decide.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", "en_US.UTF-8", 1);
}

void KelvaneAppTest::UseSimulatedMiddleware() const
{
    UseModuleFile(KELVANE_SIM_MODULE_FILE);
}

void KelvaneAppTest::UseModuleFile(const std::string& path) const
{
    // create_symlink throws when the path already exists, so the old link goes first. Removing a
    // link leaves the file it points to alone.
    RemoveModuleFile();
    fs::create_symlink(path, kPkcs11ModulePath);
}

void KelvaneAppTest::RemoveModuleFile() const
{
    std::error_code ignored;
    fs::remove(kPkcs11ModulePath, ignored);
}

void KelvaneAppTest::UseRecordedModule(const std::string& path)
{
    m_recordingEnvironment.push_back(
        std::make_unique<ScopedEnvironment>("KELVANE_RECORDED_MODULE", path.c_str()));
    m_recordingEnvironment.push_back(std::make_unique<ScopedEnvironment>(
        "KELVANE_RECORDING_JOURNAL", (m_folder + "/module-calls.log").c_str()));
    UseModuleFile(KELVANE_RECORDING_MODULE);
}

void KelvaneAppTest::ClearModuleJournal() const
{
    if (const std::optional<std::string> recorded = RecordingJournal()) {
        // The recording module appends to the file it has open.
        std::error_code ignored;
        fs::resize_file(*recorded, 0, ignored);
    }
    sim_journal_clear();
}

std::optional<std::string> KelvaneAppTest::RecordingJournal() const
{
    std::error_code unread;
    const fs::path module = fs::read_symlink(kPkcs11ModulePath, unread);
    const char* journal = std::getenv("KELVANE_RECORDING_JOURNAL");
    if (unread || module != KELVANE_RECORDING_MODULE || !journal)
        return std::nullopt;
    return journal;
}

bool KelvaneAppTest::StartKelvane()
{
    m_running = App().OnInit();
    // Only the tests of the watch meet it: the others' module calls, log lines and boxes stay
    // those of the holder's clicks. The choice goes where the holder's would be, in the
    // settings, before the window, once shown, reads it; a test whose settings file makes the
    // choice itself keeps it. The exit takes it out again (see ExitKelvane).
    if (m_running && !m_followCardReader &&
        !wxConfigBase::Get()->HasEntry(kFollowCardReaderEntry)) {
        WriteFollowCardReader(*wxConfigBase::Get(), false);
        Window().GetMenuBar()->Check(ID_MENU_FOLLOW_CARD_READER, false);
        m_followCardReaderWritten = true;
    }
    ProcessEvents();
    return m_running;
}

void KelvaneAppTest::ExitKelvane()
{
    if (wxWindow* window = wxTheApp->GetTopWindow())
        window->Close(true);
    ProcessEvents();
    // The settings file a test reads after the exit holds only what the test and the program
    // put there.
    if (std::exchange(m_followCardReaderWritten, false))
        wxConfigBase::Get()->DeleteEntry(kFollowCardReaderEntry);
    App().OnExit();
    m_running = false;
}

MyApp& KelvaneAppTest::App() const
{
    return wxGetApp();
}

MyKelvaneFrame& KelvaneAppTest::Window() const
{
    return RequireMainWindow();
}

void KelvaneAppTest::ProcessEvents()
{
    // Posted events, idle handlers and toolkit events can each queue more of the others, so one
    // pass may not be enough.
    for (int round = 0; round < 3; ++round) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        wxYield();
    }
}
