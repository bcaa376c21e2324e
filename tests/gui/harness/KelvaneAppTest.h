#pragma once

// The fixture of every in-process GUI test: a fresh home folder, the program's module path
// pointing at the simulated middleware, recording stand-ins for the external programs, and
// Kelvane started and stopped the way the toolkit does it (OnInit, the window, OnExit).
//
// After each test (after a derived fixture's own tear-down, which calls this one's last)
// the journal of the simulated middleware, or of the recording module in front of a
// third-party one (UseRecordedModule), must show the module used as the program always
// uses it: no two calls at once, every session closed, every keyboard login logged out,
// and calls from the main thread only, but for a pinpad worker's keypad calls.

#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ExternalPrograms.h"
#include "ScopedEnvironment.h"

class MyApp;
class MyKelvaneFrame;

class KelvaneAppTest : public ::testing::Test
{
protected:
    // The day every test runs on, as far as the certificates' validity goes: noon UTC on
    // 1 June 2016.
    static constexpr std::time_t kTestDay = 1464782400;

    void SetUp() override;
    void TearDown() override;

    // The test's home folder, and the files Kelvane keeps there.
    const std::string& Home() const { return m_home; }
    std::string SettingsFilePath() const;
    std::string LogFilePath() const;
    void WriteSettingsFile(const std::string& text) const;
    std::string ReadSettingsFile() const;
    std::string ReadLogFile() const;
    // The log's lines with the timestamps taken off; banners stay as they are.
    std::vector<std::string> LogMessages() const;
    // The lines logged since the last call of MarkLog().
    void MarkLog();
    std::vector<std::string> NewLogMessages() const;

    // The system language of a holder who uses English: LANG alone, as most desktops set it,
    // with nothing in LC_ALL or LC_MESSAGES to override it.
    static void UseEnglishSystemLanguage();

    // What sits at the program's module path.
    void UseSimulatedMiddleware() const;
    void UseModuleFile(const std::string& path) const;
    void RemoveModuleFile() const;
    // A third-party module (SoftHSM2, OpenSC) behind the recording module, which journals
    // its calls in the test's folder: the tear-down holds it to the same rules as the
    // simulated middleware, which sees none of its calls.
    void UseRecordedModule(const std::string& path);

    // Runs the application's start-up; true when it goes on to run. The window follows the
    // card reader (Settings > Follow the card reader) only in a test that asked for it first;
    // every other test starts it with the setting off.
    bool StartKelvane();
    void FollowTheCardReader() { m_followCardReader = true; }
    // Closes the main window the way the toolkit does at exit and runs the shut-down.
    void ExitKelvane();
    bool KelvaneRunning() const { return m_running; }

    MyApp& App() const;
    // The main window of the moment; the test stops with "Kelvane has no main window" when
    // there is none (see RequireMainWindow).
    MyKelvaneFrame& Window() const;

    // The stand-ins for the external programs and the calls they recorded.
    ExternalPrograms& Programs() { return m_programs; }

    // Lets the toolkit handle what is pending: events, deferred deletions, idle time.
    static void ProcessEvents();

    // Checks the module's journal so far against the rules; the tear-down does it after
    // every test, before Kelvane's exit: a session is to be closed by the operation that
    // opened it, not by the module's finalisation at exit.
    void ExpectModuleRulesKept() const;
    // Forgets the module calls so far, in whichever journal the rules read.
    void ClearModuleJournal() const;
    // The journal the recording module writes, while it is at the program's module path; it
    // writes where the environment says when the module is opened, which a test may have
    // set itself.
    std::optional<std::string> RecordingJournal() const;

private:
    std::vector<std::unique_ptr<ScopedEnvironment>> m_recordingEnvironment;
    std::string m_folder; // everything of the test's own: home, stand-ins, their records
    std::string m_home;
    unsigned long m_mainThread = 0;
    ExternalPrograms m_programs;
    bool m_running = false;
    bool m_followCardReader = false;
    // Whether the start wrote the setting off, for the exit to take it out.
    bool m_followCardReaderWritten = false;
    std::size_t m_logMark = 0;
};

// The output of a log file line without its "dd-mm-yyyy HH:MM:SS: " prefix.
std::string WithoutTimestamp(const std::string& line);
