// What a screen reader reads and hears of the main window's status bar, which the toolkit
// draws itself: an object of the status bar role named by the text the bar shows, in the
// display language, and each change of that text announced once, where the operation that
// changed it ended. Read from the toolkit's accessibility objects, and the announcements from
// the signals that the desktop's accessibility bus turns into its announcement events.

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <wx/menu.h>
#include <wx/statusbr.h>

#include "CaseName.h"
#include "DialogTesting.h"
#include "HolderCertificates.h"
#include "KelvaneAppTest.h"
#include "MainWindowAccess.h"
#include "SimulatedCard.h"
#include "gui/MyKelvaneFrame.h"

namespace {

using Lines = std::vector<std::string>;

const char kReaderA[] = "Kestrava Duo Reader 00 00";
const char kReaderB[] = "Norvik Desk Reader 01 00";

AtkObject* AccessibleOf(wxWindow& window)
{
    return gtk_widget_get_accessible(window.GetHandle());
}

// The words a screen reader is told of an accessible object while the recorder lives, in each
// of the ways ATK has had: the "announcement" signal, from 2.50 "notification", and a notice
// (an object of the notification role) belonging to the object that shows. Whichever the
// program takes, each is heard once; two ways taken would be heard twice.
class HeardAnnouncements
{
public:
    explicit HeardAnnouncements(AtkObject* source) : m_source(source)
    {
        for (const char* signal : {"announcement", "notification", "state-change"})
            if (const guint id = g_signal_lookup(signal, ATK_TYPE_OBJECT))
                m_hooks.emplace_back(id, g_signal_add_emission_hook(
                                             id, 0, &HeardAnnouncements::Emitted, this, nullptr));
    }
    ~HeardAnnouncements()
    {
        for (const auto& [signal, hook] : m_hooks)
            g_signal_remove_emission_hook(signal, hook);
    }
    HeardAnnouncements(const HeardAnnouncements&) = delete;
    HeardAnnouncements& operator=(const HeardAnnouncements&) = delete;

    const Lines& Words() const { return m_words; }

private:
    static gboolean Emitted(GSignalInvocationHint* hint, guint count, const GValue* values,
                            gpointer self)
    {
        static_cast<HeardAnnouncements*>(self)->Heard(hint->signal_id, count, values);
        return TRUE;
    }

    void Heard(guint signal, guint count, const GValue* values)
    {
        auto* object = ATK_OBJECT(g_value_get_object(&values[0]));
        if (signal != g_signal_lookup("state-change", ATK_TYPE_OBJECT)) {
            if (object == m_source && count >= 2)
                m_words.emplace_back(g_value_get_string(&values[1]));
            return;
        }
        const char* state = g_value_get_string(&values[1]);
        if (atk_object_get_role(object) == ATK_ROLE_NOTIFICATION &&
            atk_object_get_parent(object) == m_source && state && std::string(state) == "showing" &&
            g_value_get_boolean(&values[2]))
            m_words.emplace_back(atk_object_get_name(object));
    }

    AtkObject* m_source;
    std::vector<std::pair<guint, gulong>> m_hooks;
    Lines m_words;
};

struct LanguageCase
{
    const char* name;
    const char* settings;
    const char* notConnected;
    const char* connectedTo; // the words before the reader's name in quotes
    const char* noCard;      // the box of a Connect that finds no card
    const char* warning;     // its caption
};

void PrintTo(const LanguageCase& c, std::ostream* out)
{
    *out << c.name;
}

class StatusBarAccessibilityTest : public KelvaneAppTest
{
protected:
    void Start(const std::string& settings, const std::string& state)
    {
        WriteSettingsFile(settings);
        LoadSimState(state);
        ASSERT_TRUE(StartKelvane());
    }

    MainWindowTestAccess WindowAccess() { return MainWindowTestAccess(Window()); }
    AtkObject* Bar() { return AccessibleOf(*Window().GetStatusBar()); }
    std::string BarName()
    {
        const char* name = atk_object_get_name(Bar());
        return name ? name : "";
    }
};

class StatusBarLanguageTest : public StatusBarAccessibilityTest,
                              public ::testing::WithParamInterface<LanguageCase>
{
};

TEST_P(StatusBarLanguageTest, ReadsAndAnnouncesTheConnectionAndItsDrop)
{
    const LanguageCase& c = GetParam();
    Start(c.settings, ReaderStateText(kReaderA, HolderCardText()));
    const std::string connected = std::string(c.connectedTo) + " \"" + kReaderA + "\"";

    EXPECT_STREQ(atk_role_get_name(atk_object_get_role(Bar())),
                 atk_role_get_name(ATK_ROLE_STATUSBAR));
    EXPECT_EQ(BarName(), c.notConnected);
    HeardAnnouncements heard(Bar());

    WindowAccess().ClickConnect();
    ProcessEvents();
    EXPECT_EQ(BarName(), connected);
    EXPECT_EQ(heard.Words(), Lines{connected});

    WindowAccess().ChooseTab(0);
    ASSERT_EQ(sim_remove_card(0), 0) << sim_last_error();
    wxTEST_DIALOG(WindowAccess().ChooseTab(1),
                  ExpectMessageBox(wxString::FromUTF8(c.noCard), wxString::FromUTF8(c.warning),
                                   wxICON_EXCLAMATION, wxID_OK));
    ProcessEvents();
    EXPECT_EQ(BarName(), c.notConnected);
    EXPECT_EQ(heard.Words(), (Lines{connected, c.notConnected}));
}

INSTANTIATE_TEST_SUITE_P(
    Languages, StatusBarLanguageTest,
    ::testing::Values(LanguageCase{"English", "[Languages]\nSelected=60\n", "Not connected",
                                   "Connected to", "No smart card detected on your machine",
                                   "Warning"},
                      LanguageCase{"Latvian", "[Languages]\nSelected=127\n", "Nav pieslēgts",
                                   "Pieslēgts lasītājam",
                                   "Jūsu datorā nav atrasta neviena viedkarte", "Brīdinājums"}),
    NameOfCase());

// A Connect that finds the card moved to another reader drops the first connection and makes
// the second in one go; the bar said "Not connected" only in between, and the holder hears
// where it ended.
TEST_F(StatusBarAccessibilityTest, ACardMovedToAnotherReaderIsAnnouncedWhereItEnded)
{
    Start("[Languages]\nSelected=60\n",
          ReaderStateText(kReaderA, HolderCardText()) + ReaderStateText(kReaderB, ""));
    WindowAccess().ClickConnect();
    ProcessEvents();
    HeardAnnouncements heard(Bar());

    WindowAccess().ChooseTab(0);
    ASSERT_EQ(sim_remove_card(0), 0) << sim_last_error();
    ASSERT_EQ(sim_insert_card(1, HolderCardText().c_str()), 0) << sim_last_error();
    WindowAccess().ClickConnect();
    ProcessEvents();

    EXPECT_EQ(BarName(), std::string("Connected to \"") + kReaderB + "\"");
    EXPECT_EQ(heard.Words(), Lines{std::string("Connected to \"") + kReaderB + "\""});
}

// While a menu is open the toolkit shows the help of the item under the pointer in the bar and
// puts the program's text back when the menu closes: the help is seen, but a screen reader,
// which reads the menu item itself, is neither told it as the bar's name nor hears it.
TEST_F(StatusBarAccessibilityTest, AMenuItemsHelpIsShownButNotAnnounced)
{
    Start("[Languages]\nSelected=60\n", ReaderStateText(kReaderA, HolderCardText()));
    WindowAccess().ClickConnect();
    ProcessEvents();
    const std::string connected = std::string("Connected to \"") + kReaderA + "\"";
    HeardAnnouncements heard(Bar());

    wxMenuEvent highlight(wxEVT_MENU_HIGHLIGHT, ID_MENU_LOGS);
    Window().ProcessWindowEvent(highlight);
    ProcessEvents();
    EXPECT_EQ(Window().GetStatusBar()->GetStatusText(0), "Display logs for Orvanta Kelvane");
    EXPECT_EQ(BarName(), connected);

    wxMenuEvent close(wxEVT_MENU_CLOSE);
    Window().ProcessWindowEvent(close);
    ProcessEvents();
    EXPECT_EQ(Window().GetStatusBar()->GetStatusText(0), connected);
    EXPECT_EQ(heard.Words(), Lines{});

    // The program's own texts are news again once the menu is closed.
    WindowAccess().ChooseTab(0);
    ASSERT_EQ(sim_remove_card(0), 0) << sim_last_error();
    wxTEST_DIALOG(WindowAccess().ChooseTab(1),
                  ExpectMessageBox("No smart card detected on your machine", "Warning",
                                   wxICON_EXCLAMATION, wxID_OK));
    ProcessEvents();
    EXPECT_EQ(BarName(), "Not connected");
    EXPECT_EQ(heard.Words(), Lines{"Not connected"});
}

} // namespace
