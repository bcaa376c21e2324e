// Start-up and shut-down as a user meets them: the log lines of a run, the settings file it
// leaves, the display language chosen on a first start, and a run without a log.

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <ostream>

#include <gtest/gtest.h>

#include <wx/log.h>
#include <wx/utils.h>

#include "DialogTesting.h"
#include "InstanceLockHolder.h"
#include "KelvaneAppTest.h"
#include "MainWindowAccess.h"
#include "SimulatedCard.h"
#include "ToolkitLog.h"
#include "app/MyApp.h"
#include "gui/MyKelvaneFrame.h"

namespace {

const std::string kBanner(92, '*');

// strftime() returns the number of characters written without the terminator, which becomes the
// string's length; a result that did not fit its 64 bytes would give 0 and so an empty string.
std::string LocalTime(std::time_t moment, const char* format)
{
    std::tm parts{};
    localtime_r(&moment, &parts);
    char text[64];
    return std::string(text, std::strftime(text, sizeof text, format, &parts));
}

class StartupTest : public KelvaneAppTest
{
protected:
    // English is set after the base class has prepared its environment, so the expected log lines
    // do not depend on the machine's language. Tests for other languages change LANG after this.
    void SetUp() override
    {
        KelvaneAppTest::SetUp();
        UseEnglishSystemLanguage();
    }
};

TEST_F(StartupTest, FirstStartLogsTheBannerAndTheStartLines)
{
    ASSERT_TRUE(StartKelvane());

    // The whole log is compared, so an additional line at start fails as well as a missing one.
    EXPECT_EQ(LogMessages(), (std::vector<std::string>{kBanner, "Kelvane started",
                                                       "Initial GUI language = English (U.S.)",
                                                       "No Prefered Reader"}));
}

TEST_F(StartupTest, TimestampsAreTheLocalDayMonthYearAndTimeOfTheLine)
{
    // The two clock readings enclose the start, so the logged second must lie between them, both
    // included.
    const std::time_t before = std::time(nullptr);
    ASSERT_TRUE(StartKelvane());
    const std::time_t after = std::time(nullptr);

    // The banner comes first, without a timestamp.
    std::istringstream log(ReadLogFile());
    // Read twice on purpose: the first call takes the banner, the second overwrites it with the
    // line under test.
    std::string startLine;
    std::getline(log, startLine);
    std::getline(log, startLine);
    // Each second of the start is a possible moment of the line, on either side of a
    // midnight; a month-day-year order matches none of them (unless day and month agree).
    std::vector<std::string> possible;
    // A start from 10:00:59 to 10:01:00 gives two candidates. As the first moment is always tried,
    // the list has at least one entry and front() and back() below are valid.
    for (std::time_t moment = before; moment <= after; ++moment)
        possible.push_back(LocalTime(moment, "%d-%m-%Y %H:%M:%S") + ": Kelvane started");
    EXPECT_NE(std::find(possible.begin(), possible.end(), startLine), possible.end())
        << "the line \"" << startLine << "\" is none of \"" << possible.front() << "\" to \""
        << possible.back() << "\"";
}

TEST_F(StartupTest, AnotherRunningInstanceIsToldAboutAndTheRunEndsWithoutALogLine)
{
    const std::string earlierLog = "04-03-2024 10:00:00: Kelvane started\n";
    std::filesystem::create_directories(std::filesystem::path(LogFilePath()).parent_path());
    // The temporary stream is closed at the end of this statement, so the earlier log is complete
    // on disk before the program starts.
    std::ofstream(LogFilePath(), std::ios::binary) << earlierLog;
    InstanceLockHolder firstKelvane;
    // The name is made of the program's name and the user's id and has to equal the one the
    // program looks for. It must be taken before the start.
    ASSERT_TRUE(firstKelvane.Take("Kelvane-" + wxGetUserId().utf8_string()));

    // Begins as true, so the check below passes only if StartKelvane() really returned false. The
    // warning is expected without a parent because there is no main window yet.
    bool started = true;
    wxTEST_DIALOG(started = StartKelvane(),
                  ExpectWarning("Kelvane is already running").WithoutParent());

    EXPECT_FALSE(started);
    EXPECT_EQ(CurrentMainWindow(), nullptr) << "a main window was opened";
    // Compared byte for byte with what was there before: nothing added, nothing cut off.
    EXPECT_EQ(ReadLogFile(), earlierLog);
}

TEST_F(StartupTest, AsksTheDesktopToShowIconsInMenusAndOnButtons)
{
    ASSERT_TRUE(StartKelvane());

    std::vector<ProgramCall> expected{
        {"gconftool-2",
         {"--type", "boolean", "--set", "/desktop/gnome/interface/menus_have_icons", "true"}},
        {"gconftool-2",
         {"--type", "boolean", "--set", "/desktop/gnome/interface/buttons_have_icons", "true"}}};
    std::vector<ProgramCall> calls = Programs().WaitForCalls(2);

    // Both are started without waiting, so they may record in either order.
    const auto byArguments = [](const ProgramCall& a, const ProgramCall& b) {
        // Both calls run the same program, so their arguments alone give a definite order.
        return a.arguments < b.arguments;
    };
    std::sort(calls.begin(), calls.end(), byArguments);
    std::sort(expected.begin(), expected.end(), byArguments);
    EXPECT_EQ(calls, expected);
}

TEST_F(StartupTest, APreferredReaderIsLoggedByName)
{
    // The reader's key has to stand before [Languages]; below that heading it would belong to the
    // section.
    WriteSettingsFile("PreferedReader=Norvik Desk Reader 00 00\n[Languages]\nSelected=60\n");

    ASSERT_TRUE(StartKelvane());

    // The reader line is the last of the start, in the place where "No Prefered Reader" stands
    // otherwise.
    EXPECT_EQ(LogMessages().back(), "Prefered reader = \"Norvik Desk Reader 00 00\"");
}

TEST_F(StartupTest, ACleanExitLogsTheEndAndStoresTheLanguage)
{
    ASSERT_TRUE(StartKelvane());
    // The end lines and the stored language are looked for only after this, as they are written at
    // exit.
    ExitKelvane();

    const std::vector<std::string> messages = LogMessages();
    // Guards the index arithmetic below: size() is unsigned, so with two messages size() - 3 would
    // wrap to a huge index.
    ASSERT_GE(messages.size(), 3u);
    EXPECT_EQ(messages[messages.size() - 3], "Kelvane exited");
    EXPECT_EQ(messages[messages.size() - 2], kBanner);
    EXPECT_EQ(messages.back(), "");
    // 94 is the banner's 92 characters, its line end and the line end of the blank line that
    // separates runs.
    EXPECT_EQ(ReadLogFile().substr(ReadLogFile().size() - 94), kBanner + "\n\n");
    EXPECT_NE(ReadSettingsFile().find("[Languages]\nSelected=60\n"), std::string::npos)
        << ReadSettingsFile();
}

// The first run leaves seven entries, the blank one included, and the second adds its four start
// lines after them.
TEST_F(StartupTest, EachRunAppendsToTheLog)
{
    ASSERT_TRUE(StartKelvane());
    ExitKelvane();
    ASSERT_TRUE(StartKelvane());

    const std::vector<std::string> messages = LogMessages();
    const std::vector<std::string> expected{kBanner,
                                            "Kelvane started",
                                            "Initial GUI language = English (U.S.)",
                                            "No Prefered Reader",
                                            "Kelvane exited",
                                            kBanner,
                                            "",
                                            kBanner,
                                            "Kelvane started",
                                            "Initial GUI language = English (U.S.)",
                                            "No Prefered Reader"};
    EXPECT_EQ(messages, expected);
}

struct SystemLanguageCase
{
    const char* lang;
    // Kept as text because it is searched for in the settings file.
    const char* storedCode;
    const char* description;
};

void PrintTo(const SystemLanguageCase& c, std::ostream* out)
{
    *out << "LANG=" << c.lang;
}

class SystemLanguageTest : public StartupTest,
                           public ::testing::WithParamInterface<SystemLanguageCase>
{
};

TEST_P(SystemLanguageTest, FirstStartStoresTheLanguageOfTheSystem)
{
    // The last argument replaces a LANG that is already set. It has to happen before the start,
    // when the program picks its first language.
    setenv("LANG", GetParam().lang, 1);

    ASSERT_TRUE(StartKelvane());
    ExitKelvane();

    // Index 2 is the language line, after the banner and "Kelvane started".
    EXPECT_EQ(LogMessages()[2], std::string("Initial GUI language = ") + GetParam().description);
    // The line end belongs to the search, so that a longer number beginning with the same digits
    // does not match.
    EXPECT_NE(ReadSettingsFile().find(std::string("Selected=") + GetParam().storedCode + "\n"),
              std::string::npos)
        << ReadSettingsFile();
}

// Of these systems only the Latvian one leads to another language; British English, German and the
// plain C locale all end at code 60.
INSTANTIATE_TEST_SUITE_P(
    Languages, SystemLanguageTest,
    ::testing::Values(SystemLanguageCase{"lv_LV.UTF-8", "127", "Latvian"},
                      SystemLanguageCase{"en_GB.UTF-8", "60", "English (U.S.)"},
                      SystemLanguageCase{"de_DE.UTF-8", "60", "English (U.S.)"},
                      SystemLanguageCase{"C", "60", "English (U.S.)"}));

TEST_F(StartupTest, TheStoredLanguageWinsOverTheSystems)
{
    // System and settings disagree on purpose, so the logged language shows which of them was
    // followed.
    setenv("LANG", "en_US.UTF-8", 1);
    WriteSettingsFile("[Languages]\nSelected=127\n");

    ASSERT_TRUE(StartKelvane());

    EXPECT_EQ(LogMessages()[2], "Initial GUI language = Latvian");
}

TEST_F(StartupTest, ALogThatCannotBeOpenedLeavesTheProgramRunningWithoutALog)
{
    // A folder where the log file should be cannot be opened for appending, not even by
    // root, for whom file permissions are no obstacle.
    std::filesystem::create_directories(LogFilePath());

    ASSERT_TRUE(StartKelvane());
    ExitKelvane();

    // The folder is still in the log's place, and the settings were saved at exit all the same.
    EXPECT_TRUE(std::filesystem::is_directory(LogFilePath()));
    EXPECT_NE(ReadSettingsFile().find("Selected=60"), std::string::npos);
}

TEST_F(StartupTest, AMissingLogFolderIsCreated)
{
    // Makes sure that the folder seen afterwards was made by the program and not by the fixture.
    ASSERT_FALSE(std::filesystem::exists(Home() + "/.Kelvane-data"));

    ASSERT_TRUE(StartKelvane());

    EXPECT_TRUE(std::filesystem::is_directory(Home() + "/.Kelvane-data"));
    // The four start lines prove that the new folder was also written to.
    EXPECT_EQ(LogMessages().size(), 4u);
}

TEST_F(StartupTest, ADamagedSettingsFileStartsWithTheDefaultsWithoutABox)
{
    // Byte 0xff never occurs in UTF-8. The zero byte is part of the damage, so the length is
    // passed as sizeof minus the terminator; built from the pointer alone, the string would end
    // after two bytes.
    const char damaged[] = "\xff\xfe\x00garbage\n[Languages\nSelected\n==\n[[]]\n";
    WriteSettingsFile(std::string(damaged, sizeof damaged - 1));

    ASSERT_TRUE(StartKelvane());

    // The defaults appear as in a first start, and the trouble is told in a fifth line of the log
    // instead of a dialog.
    EXPECT_EQ(LogMessages(),
              (std::vector<std::string>{
                  kBanner, "Kelvane started", "Initial GUI language = English (U.S.)",
                  "No Prefered Reader",
                  "Settings changed in this run will not be saved: the settings file \"" +
                      SettingsFilePath() + "\" is not UTF-8 text"}));
    EXPECT_TRUE(Window().IsShown());
}

TEST_F(StartupTest, TheToolkitsWarningsStayOutOfTheLogAndItsErrorsGoIn)
{
    ASSERT_TRUE(StartKelvane());
    MarkLog();

    LogAsToolkitWarning("a toolkit warning");
    LogAsToolkitError("a toolkit error");

    // One entry only: the warning left no trace, and the error got its prefix.
    EXPECT_EQ(NewLogMessages(), std::vector<std::string>{"Error: a toolkit error"});
}

// Passes every record on to the program's own log target and notes, for each message, how
// many calls the middleware had received and whether its module was loaded at that moment.
class ExitWitnessLog : public wxLog
{
public:
    // What was true at the moment a message was logged; reading the same values after the exit
    // could not show the order of events.
    struct Moment
    {
        std::string message;
        std::size_t moduleCalls;
        bool moduleLoaded;
    };

    // Takes ownership of the program's target and keeps a reference to the caller's list, which
    // must therefore outlive this log.
    ExitWitnessLog(wxLog* programTarget, std::vector<Moment>& moments)
        : m_programTarget(programTarget), m_moments(moments)
    {}
    ~ExitWitnessLog() override { delete m_programTarget; }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& message,
                     const wxLogRecordInfo& info) override
    {
        // Noted before the record is passed on, so the program's own target cannot change the
        // picture first.
        m_moments.push_back(
            {message.utf8_string(), sim_journal_size(), wxGetApp().IsModuleLoaded()});
        m_programTarget->LogRecord(level, message, info);
    }

private:
    wxLog* m_programTarget;
    std::vector<Moment>& m_moments;
};

TEST_F(StartupTest, AtExitTheModuleIsFinalisedAndUnloadedBeforeTheExitLine)
{
    ASSERT_TRUE(StartKelvane());
    // Connecting gets the module into use, so there is something to finalise at exit.
    MainWindowTestAccess(Window()).ClickConnect();
    // From here the journal counts from 0, so the count noted with a message is the number of
    // calls made since the exit began.
    sim_journal_clear();
    std::vector<ExitWitnessLog::Moment> moments;
    // The witness is put in front of the target that is active now, so this must come after the
    // start.
    wxLog::SetActiveTarget(new ExitWitnessLog(wxLog::GetActiveTarget(), moments));

    ExitKelvane();

    const auto exited = std::find_if(moments.begin(), moments.end(), [](const auto& moment) {
        return moment.message == "Kelvane exited";
    });
    ASSERT_NE(exited, moments.end());
    // The journal holds a single call for the whole exit. As the count was already 1 when the exit
    // line was logged, that call, C_Finalize, came before the line.
    EXPECT_EQ(JournalFunctions(), std::vector<std::string>{"C_Finalize"});
    EXPECT_EQ(exited->moduleCalls, 1u) << "C_Finalize had not been called when the exit was logged";
    EXPECT_FALSE(exited->moduleLoaded);
    EXPECT_FALSE(App().IsModuleLoaded());
    EXPECT_EQ(App().GetCryptoki(), nullptr);
}

} // namespace
