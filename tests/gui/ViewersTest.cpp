// The help pages, the activity log and the version history open in the desktop's programs,
// or in firefox and gedit when the desktop has none; every path or address reaches the
// program as one argument.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/utils.h>

#include "CaseName.h"
#include "KelvaneAppTest.h"
#include "MainWindowAccess.h"
#include "ProgramsAfterStartUp.h"
#include "app/Viewers.h"
#include "gui/KelvaneFrame.h"

namespace {

class ViewersTest : public ProgramsAfterStartUpTest
{
protected:
    void Start(const std::string& settings = "") { StartWithSettings(settings); }
};

struct HelpCase
{
    const char* name;
    const char* settings; // empty: no stored language
    const char* page;
};

void PrintTo(const HelpCase& c, std::ostream* out)
{
    *out << c.name;
}

class HelpPagesTest : public ViewersTest, public ::testing::WithParamInterface<HelpCase>
{
};

TEST_P(HelpPagesTest, TheHelpButtonOpensThePageOfTheStoredLanguageInTheBrowser)
{
    Start(GetParam().settings);

    MainWindowTestAccess window;
    window.Click(window.HelpButton());

    EXPECT_EQ(
        CallsSinceStartUp(1),
        (std::vector<ProgramCall>{{"default-browser", {ExecutableFolder() + GetParam().page}}}));
}

TEST_P(HelpPagesTest, HelpContentsOpensTheSamePage)
{
    Start(GetParam().settings);

    MainWindowTestAccess().ChooseMenu(ID_MENU_HELP_CONTENTS);

    EXPECT_EQ(
        CallsSinceStartUp(1),
        (std::vector<ProgramCall>{{"default-browser", {ExecutableFolder() + GetParam().page}}}));
}

INSTANTIATE_TEST_SUITE_P(
    Languages, HelpPagesTest,
    ::testing::Values(HelpCase{"Latvian", "[Languages]\nSelected=127\n", "/help/lv/help.htm"},
                      HelpCase{"English", "[Languages]\nSelected=60\n", "/help/en/help.htm"},
                      HelpCase{"no stored language", "", "/help/en/help.htm"}),
    NameOfCase());

TEST_F(ViewersTest, TheHelpPagesAreInstalledBesideTheExecutable)
{
    Start();
    for (const char* page : {"/help/en/help.htm", "/help/lv/help.htm", "/CHANGES.txt"})
        EXPECT_TRUE(std::filesystem::is_regular_file(ExecutableFolder() + page)) << page;
}

TEST_F(ViewersTest, WithoutABrowserTheHelpOpensInFirefox)
{
    Start();
    // Neither the desktop's default browser nor xdg-open, GTK's way to find one, is there.
    Programs().Remove("default-browser");
    Programs().Remove("xdg-open");
    MarkLog();

    MainWindowTestAccess window;
    window.Click(window.HelpButton());

    EXPECT_EQ(CallsSinceStartUp(1),
              (std::vector<ProgramCall>{{"firefox", {ExecutableFolder() + "/help/en/help.htm"}}}));
    // The toolkit's own error line tells in the log what could not be opened; the system's
    // reason follows it.
    const std::string failure = "Error: Failed to open URL \"" + ExecutableFolder() +
                                "/help/en/help.htm\" in default browser.";
    const std::vector<std::string> logged = NewLogMessages();
    EXPECT_TRUE(std::any_of(logged.begin(), logged.end(), [&](const std::string& line) {
        return line.starts_with(failure);
    })) << ::testing::PrintToString(logged);
}

TEST_F(ViewersTest, TheLogOpensThroughXdgOpen)
{
    Start();

    MainWindowTestAccess().ChooseMenu(ID_MENU_LOGS);

    EXPECT_EQ(CallsSinceStartUp(1), (std::vector<ProgramCall>{{"xdg-open", {LogFilePath()}}}));
}

TEST_F(ViewersTest, WithoutXdgOpenTheLogOpensInGedit)
{
    Start();
    Programs().Remove("xdg-open");

    MainWindowTestAccess().ChooseMenu(ID_MENU_LOGS);

    EXPECT_EQ(CallsSinceStartUp(1), (std::vector<ProgramCall>{{"gedit", {LogFilePath()}}}));
}

// A command line would split these at the blanks, or a shell would read the quotes, the
// dollar and the semicolon.
const char* const kAwkwardNames[] = {"a folder/the log.txt", "it's $HOME; \"quoted\" & more.txt",
                                     "  leading and trailing  "};

TEST_F(ViewersTest, AFallbackViewerGetsAnAwkwardPathAsOneArgument)
{
    Start();
    Programs().Remove("xdg-open");
    Programs().Remove("default-browser");

    std::vector<ProgramCall> expected;
    // One call at a time, so that the records come in the order of the calls.
    std::size_t recorded = Programs().Calls().size();
    for (const char* name : kAwkwardNames) {
        const std::string path = Home() + "/" + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << "<html><body>A page</body></html>\n";
        OpenWithDefaultApplication(wxString::FromUTF8(path));
        expected.push_back({"gedit", {path}});
        Programs().WaitForCalls(++recorded);
        OpenInBrowser(wxString::FromUTF8(path));
        expected.push_back({"firefox", {path}});
        Programs().WaitForCalls(++recorded);
    }

    EXPECT_EQ(CallsSinceStartUp(expected.size()), expected);
}

TEST_F(ViewersTest, XdgOpenGetsAPathWithBlanksAsOneArgument)
{
    Start();
    const std::string path = Home() + "/" + kAwkwardNames[1];

    OpenWithDefaultApplication(wxString::FromUTF8(path));

    EXPECT_EQ(CallsSinceStartUp(1), (std::vector<ProgramCall>{{"xdg-open", {path}}}));
}

} // namespace
