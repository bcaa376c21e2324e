#pragma once

// The fixture of every in-process GUI test: a fresh home folder, the program's module path
// pointing at the simulated middleware, and Kelvane started and stopped the way the
// toolkit does it (OnInit, the window, OnExit).

#include <string>
#include <vector>

#include <gtest/gtest.h>

class MyApp;
class MyKelvaneFrame;

class KelvaneAppTest : public ::testing::Test
{
protected:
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

    // What sits at the program's module path.
    void UseSimulatedMiddleware() const;
    void UseModuleFile(const std::string& path) const;
    void RemoveModuleFile() const;

    // Runs the application's start-up; true when it goes on to run.
    bool StartKelvane();
    // Closes the main window the way the toolkit does at exit and runs the shut-down.
    void ExitKelvane();
    bool KelvaneRunning() const { return m_running; }

    MyApp& App() const;
    MyKelvaneFrame& Window() const;

    // Lets the toolkit handle what is pending: events, deferred deletions, idle time.
    static void ProcessEvents();

private:
    std::string m_home;
    bool m_running = false;
    std::size_t m_logMark = 0;
};

// The output of a log file line without its "dd-mm-yyyy HH:MM:SS: " prefix.
std::string WithoutTimestamp(const std::string& line);
