// The stand-ins for external programs record each call with its arguments kept apart, and
// catch what the toolkit's own launchers start on GTK.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/utils.h>

#include "ExternalPrograms.h"
#include "KelvaneAppTest.h"

namespace {

// Each test starts the application and then starts external programs, either directly with
// wxExecute or through the wx launchers. SetUp waits for the calls that start-up makes and keeps
// their number. CallsSinceStartUp cuts that many off the front of the record, so the tests that
// compare calls see just their own. They compare whole lists, so an extra, missing or reordered
// call fails as much as a wrong argument.
class ExternalProgramsTest : public KelvaneAppTest
{
protected:
    void SetUp() override
    {
        KelvaneAppTest::SetUp();
        ASSERT_TRUE(StartKelvane());
        // Start-up runs the desktop settings tool; these tests look at the calls after it.
        m_startUpCalls = Programs().WaitForCalls(2).size();
    }

    // The wait is for the total, start-up included: after 2 start-up calls, a count of 1 waits for
    // 3 and returns what follows the second. The result is not cut to the count, so a surplus call
    // that was recorded shows up in the comparison.
    std::vector<ProgramCall> CallsSinceStartUp(std::size_t count)
    {
        const std::vector<ProgramCall> calls = Programs().WaitForCalls(m_startUpCalls + count);
        return {calls.begin() + static_cast<std::ptrdiff_t>(m_startUpCalls), calls.end()};
    }

private:
    std::size_t m_startUpCalls = 0;
};

TEST_F(ExternalProgramsTest, EveryStandInRecordsItsArgumentsApart)
{
    const std::vector<std::string> standIns = Programs().StandIns();
    ASSERT_EQ(standIns, (std::vector<std::string>{"default-browser", "firefox", "gconftool-2",
                                                  "gedit", "xdg-open"}));
    std::vector<ProgramCall> expected;
    for (const std::string& name : standIns) {
        // The spaces and the empty argument would be split or lost if the arguments were joined
        // into one line. The null pointer ends the array, as wxExecute needs.
        const char* argv[] = {name.c_str(), "/tmp/a folder/a file.txt", "", "--flag", nullptr};
        // Running synchronously lets each program exit before the next starts, so the records come
        // in the order of the expected list.
        ASSERT_EQ(wxExecute(argv, wxEXEC_SYNC | wxEXEC_NOEVENTS), 0) << name;
        expected.push_back({name, {"/tmp/a folder/a file.txt", "", "--flag"}});
    }

    EXPECT_EQ(CallsSinceStartUp(expected.size()), expected);
}

TEST_F(ExternalProgramsTest, AWebPageGoesToTheDesktopsDefaultBrowser)
{
    ASSERT_TRUE(wxLaunchDefaultBrowser("https://example.invalid/a page", wxBROWSER_NEW_WINDOW));

    EXPECT_EQ(CallsSinceStartUp(1),
              (std::vector<ProgramCall>{{"default-browser", {"https://example.invalid/a page"}}}));
}

TEST_F(ExternalProgramsTest, ALocalPageGoesToTheDesktopsDefaultBrowserAsItsPath)
{
    // The page is written before the launch, so the path names a file that exists.
    const std::string page = Home() + "/help/en/help.htm";
    std::filesystem::create_directories(Home() + "/help/en");
    std::ofstream(page) << "<html><body>Help</body></html>\n";

    ASSERT_TRUE(wxLaunchDefaultBrowser(page, wxBROWSER_NEW_WINDOW));

    EXPECT_EQ(CallsSinceStartUp(1), (std::vector<ProgramCall>{{"default-browser", {page}}}));
}

TEST_F(ExternalProgramsTest, TheDefaultApplicationIsStartedThroughXdgOpen)
{
    ASSERT_TRUE(wxLaunchDefaultApplication(Home() + "/a folder/KelvaneLogs.txt"));

    EXPECT_EQ(CallsSinceStartUp(1),
              (std::vector<ProgramCall>{{"xdg-open", {Home() + "/a folder/KelvaneLogs.txt"}}}));
}

TEST_F(ExternalProgramsTest, WithoutXdgOpenNoDefaultApplicationStarts)
{
    Programs().Remove("xdg-open");

    EXPECT_FALSE(wxLaunchDefaultApplication(Home() + "/KelvaneLogs.txt"));
}

} // namespace
