// Settings > Language as a holder uses it: the choice stored, the window rebuilt in the new
// language where the old one was, not connected, on the run's module once connected; and the
// language of a stored choice, in the settings file's own numbering, or one that the system
// cannot set up.

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/config.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/weakref.h>

#include "CaseName.h"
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

TEST_F(LanguageSwitchTest, ConnectingAfterASwitchUsesTheModuleOfTheOldWindowWhichIsGoneWhenIdle)
{
    const std::string reader = "Kestrava Duo Reader 00 00";
    LoadSimState(ReaderStateText(reader, HolderCardText()));
    WriteSettingsFile("[Languages]\nSelected=60\n");
    ASSERT_TRUE(StartKelvane());
    MainWindowTestAccess().ClickConnect();
    const CK_FUNCTION_LIST_PTR module = MainWindowTestAccess().Module();
    ASSERT_NE(module, nullptr);
    const wxWeakRef<MyKelvaneFrame> before(&Window());

    MainWindowTestAccess().ChooseMenu(ID_MENU_LATVIAN);

    // The old window's handler is still running the switch: its window goes when the
    // toolkit is idle next, not under it.
    ASSERT_TRUE(before) << "the old window was destroyed under its own handler";
    EXPECT_NE(CurrentMainWindow(), before.get());
    ProcessEvents();
    EXPECT_FALSE(before) << "the old window is still there";
    EXPECT_EQ(wxTopLevelWindows.GetCount(), 1u);
    MarkLog();

    MainWindowTestAccess().ClickConnect();

    EXPECT_EQ(MainWindowTestAccess().Module(), module);
    EXPECT_EQ(MainWindowTestAccess().ConnectedSlot(), sim_reader_first_slot(0));
    EXPECT_EQ(MainWindowTestAccess().StatusText(),
              wxString::FromUTF8("Pieslēgts lasītājam \"" + reader + "\""));
    // Neither loaded nor started again: the module of the run serves the new window.
    const Lines connectLines = NewLogMessages();
    ASSERT_FALSE(connectLines.empty());
    EXPECT_EQ(connectLines.front(), "Reading the content of a smart card");
    for (const std::string& line : connectLines) {
        EXPECT_FALSE(line.ends_with("loaded OK")) << line;
        EXPECT_NE(line, "PKCS#11 initialization OK");
    }
}

// Languages put in the settings file by hand, in the file's numbering, that of wxWidgets 2.9
// and 3.0; the toolkit of today numbers its languages otherwise (its 58 is Azerbaijani, its
// 59 Azerbaijani in Cyrillic).
struct StoredLanguageCase
{
    const char* name;
    int storedCode;
    int toolkitLanguage;
    const char* description;
};

void PrintTo(const StoredLanguageCase& c, std::ostream* out)
{
    *out << c.name;
}

class StoredLanguageTest : public LanguageSwitchTest,
                           public ::testing::WithParamInterface<StoredLanguageCase>
{
};

TEST_P(StoredLanguageTest, IsTheLanguageTheFilesNumberingGivesIt)
{
    const StoredLanguageCase& c = GetParam();
    const std::string stored = "Selected=" + std::to_string(c.storedCode) + "\n";
    WriteSettingsFile("[Languages]\n" + stored);

    ASSERT_TRUE(StartKelvane());

    ASSERT_NE(wxGetLocale(), nullptr);
    EXPECT_EQ(wxGetLocale()->GetLanguage(), c.toolkitLanguage);
    EXPECT_EQ(LogMessages().at(2), std::string("Initial GUI language = ") + c.description);
    EXPECT_EQ(WordsOf(Window()).connectButton, "Connect to a card reader");
    ExitKelvane();
    EXPECT_NE(ReadSettingsFile().find(stored), std::string::npos) << ReadSettingsFile();
}

INSTANTIATE_TEST_SUITE_P(
    Codes, StoredLanguageTest,
    ::testing::Values(StoredLanguageCase{"PlainEnglish", 58, wxLANGUAGE_ENGLISH, "English"},
                      StoredLanguageCase{"EnglishUK", 59, wxLANGUAGE_ENGLISH_UK,
                                         "English (United Kingdom)"},
                      StoredLanguageCase{"EnglishZimbabwe", 73, wxLANGUAGE_ENGLISH_ZIMBABWE,
                                         "English (Zimbabwe)"}),
    NameOfCase());

// Stored codes the system cannot set up a language for.
struct UnusableLanguageCase
{
    const char* name;
    int storedCode;
};

void PrintTo(const UnusableLanguageCase& c, std::ostream* out)
{
    *out << c.name;
}

class UnusableLanguageTest : public LanguageSwitchTest,
                             public ::testing::WithParamInterface<UnusableLanguageCase>
{
};

TEST_P(UnusableLanguageTest, FallsBackToEnglish)
{
    // The test machines generate no Welsh C locale.
    ASSERT_FALSE(wxLocale::IsAvailable(wxLANGUAGE_WELSH));
    WriteSettingsFile("[Languages]\nSelected=" + std::to_string(GetParam().storedCode) + "\n");

    ASSERT_TRUE(StartKelvane());

    EXPECT_EQ(StoredLanguage(), 60);
    EXPECT_EQ(LogMessages().at(2), "Initial GUI language = English (U.S.)");
    EXPECT_EQ(WordsOf(Window()).connectButton, "Connect to a card reader");
}

INSTANTIATE_TEST_SUITE_P(
    Codes, UnusableLanguageTest,
    ::testing::Values(UnusableLanguageCase{"Welsh", 227},
                      // Latvian in the toolkit's numbering of today; no language in the file's.
                      UnusableLanguageCase{"BeyondTheFilesNumbering", wxLANGUAGE_LATVIAN}),
    NameOfCase());

} // namespace
