// Settings > Language as a holder uses it: the choice stored, the window rebuilt in the new
// language where the old one was, not connected; and the language of a first start or of a
// stored choice that the system cannot set up.

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/config.h>
#include <wx/intl.h>
#include <wx/menu.h>

#include "HolderCertificates.h"
#include "KelvaneAppTest.h"
#include "MainWindowAccess.h"
#include "SimulatedCard.h"
#include "app/LanguageCodes.h"
#include "gui/KelvaneFrame.h"
#include "gui/MyKelvaneFrame.h"
#include "gui/images/Images.h"

namespace {

using Lines = std::vector<std::string>;

long StoredLanguage()
{
    long code = -1;
    wxConfigBase::Get()->Read("Languages/Selected", &code);
    return code;
}

// What tells the holder which language the window speaks.
struct WindowWords
{
    std::string title;
    std::string connectButton;
    std::string helpButton;
    std::vector<std::string> menus;
    std::string status;
};

WindowWords WordsOf(MyKelvaneFrame& window)
{
    MainWindowTestAccess access;
    WindowWords words{window.GetTitle().utf8_string(),
                      access.ConnectButton()->GetLabel().utf8_string(),
                      access.HelpButton()->GetLabel().utf8_string(),
                      {},
                      access.StatusText().utf8_string()};
    for (size_t menu = 0; menu < window.GetMenuBar()->GetMenuCount(); ++menu)
        words.menus.push_back(window.GetMenuBar()->GetMenuLabelText(menu).utf8_string());
    return words;
}

class LanguageSwitchTest : public KelvaneAppTest
{
protected:
    void SetUp() override
    {
        KelvaneAppTest::SetUp();
        UseEnglishSystemLanguage();
    }
};

TEST_F(LanguageSwitchTest, ChoosingTheLanguageInUseChangesNothing)
{
    WriteSettingsFile("[Languages]\nSelected=60\n");
    ASSERT_TRUE(StartKelvane());
    MyKelvaneFrame* before = &Window();
    MarkLog();

    MainWindowTestAccess().ChooseMenu(ID_MENU_ENGLISH);
    ProcessEvents();

    EXPECT_EQ(CurrentMainWindow(), before) << "the window was rebuilt";
    EXPECT_EQ(NewLogMessages(), Lines{});
    EXPECT_EQ(StoredLanguage(), 60);
}

TEST_F(LanguageSwitchTest, LatvianRebuildsTheWindowInLatvianWhereTheOldOneWasNotConnected)
{
    LoadSimState(ReaderStateText("Kestrava Duo Reader 00 00", HolderCardText()));
    WriteSettingsFile("[Languages]\nSelected=60\n");
    ASSERT_TRUE(StartKelvane());
    MainWindowTestAccess().ClickConnect();
    ASSERT_NE(MainWindowTestAccess().ConnectedSlot(), std::nullopt);
    MyKelvaneFrame* before = &Window();
    // Somewhere the holder put it, away from the middle of the display.
    before->Move(37, 41);
    ProcessEvents();
    const wxPoint position = before->GetPosition();
    MarkLog();

    MainWindowTestAccess().ChooseMenu(ID_MENU_LATVIAN);
    ProcessEvents();

    MyKelvaneFrame* after = CurrentMainWindow();
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before);
    EXPECT_EQ(NewLogMessages(), Lines{"New GUI language = Latvian"});
    EXPECT_EQ(StoredLanguage(), 127);
    EXPECT_EQ(after->GetPosition(), position);
    const WindowWords words = WordsOf(*after);
    EXPECT_EQ(words.title, "Orvanta Kelvane");
    EXPECT_EQ(words.connectButton, "Pieslēgties karšu lasītājam");
    EXPECT_EQ(words.helpButton, "Palīdzība                            ");
    EXPECT_EQ(words.menus, (Lines{"Iestatījumi", "Palīdzība"}));
    EXPECT_EQ(words.status, "Nav pieslēgts");
    EXPECT_EQ(MainWindowTestAccess().ConnectedSlot(), std::nullopt);
    EXPECT_EQ(MainWindowTestAccess().MainNotebook()->GetSelection(), 0);
    EXPECT_TRUE(MainWindowTestAccess().WelcomeBanner().IsSameAs(GetWelcomeBannerLatvianBitmap()));
}

TEST_F(LanguageSwitchTest, EnglishAgainAfterLatvian)
{
    WriteSettingsFile("[Languages]\nSelected=127\n");
    ASSERT_TRUE(StartKelvane());
    ASSERT_EQ(WordsOf(Window()).connectButton, "Pieslēgties karšu lasītājam");
    MarkLog();

    MainWindowTestAccess().ChooseMenu(ID_MENU_ENGLISH);
    ProcessEvents();

    EXPECT_EQ(NewLogMessages(), Lines{"New GUI language = English (U.S.)"});
    EXPECT_EQ(StoredLanguage(), 60);
    const WindowWords words = WordsOf(Window());
    EXPECT_EQ(words.connectButton, "Connect to a card reader");
    EXPECT_EQ(words.helpButton, "Help                                 ");
    EXPECT_EQ(words.menus, (Lines{"Settings", "Help"}));
    EXPECT_EQ(words.status, "Not connected");
    EXPECT_TRUE(MainWindowTestAccess().WelcomeBanner().IsSameAs(GetWelcomeBannerBitmap()));
}

TEST_F(LanguageSwitchTest, AStoredLanguageTheSystemCannotSetUpFallsBackToEnglish)
{
    // Welsh, as the toolkit numbers it: the test machines generate no Welsh C locale.
    ASSERT_FALSE(wxLocale::IsAvailable(wxLANGUAGE_WELSH));
    WriteSettingsFile("[Languages]\nSelected=" + std::to_string(wxLANGUAGE_WELSH) + "\n");

    ASSERT_TRUE(StartKelvane());

    EXPECT_EQ(StoredLanguage(), 60);
    EXPECT_EQ(LogMessages().at(2), "Initial GUI language = English (U.S.)");
    EXPECT_EQ(WordsOf(Window()).connectButton, "Connect to a card reader");
}

} // namespace
