// The main window is looked up at each use: the access follows a rebuilt window, and a test
// that finds no main window stops instead of using one that is not there.

#include <exception>
#include <string>

#include <gtest/gtest.h>

#include <wx/toplevel.h>

#include "KelvaneAppTest.h"
#include "MainWindowAccess.h"
#include "app/MyApp.h"
#include "gui/MyKelvaneFrame.h"

namespace {

using MainWindowLookupTest = KelvaneAppTest;

TEST_F(MainWindowLookupTest, TheAccessFollowsTheWindowThatReplacesTheMainWindow)
{
    ASSERT_TRUE(StartKelvane());
    MainWindowTestAccess window;
    Window().SetStatusText("Connected to \"Some reader\"");

    // What a language switch does: a new window, the old one destroyed at idle time.
    App().CreateMainWindow(Window().GetPosition());
    ProcessEvents();

    EXPECT_EQ(window.StatusText(), "Not connected");
    EXPECT_EQ(wxGetTopLevelParent(window.ConnectButton()), CurrentMainWindow());
}

TEST_F(MainWindowLookupTest, WithoutAMainWindowTheTestStops)
{
    ASSERT_TRUE(StartKelvane());
    ExitKelvane();

    std::string stop;
    try {
        MainWindowTestAccess().StatusText();
    } catch (const std::exception& stopped) {
        stop = stopped.what();
    }
    EXPECT_EQ(stop, "Kelvane has no main window");
    EXPECT_EQ(CurrentMainWindow(), nullptr);
}

} // namespace
