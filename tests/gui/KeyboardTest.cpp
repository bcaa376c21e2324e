// Every task with the keyboard alone, through GTK's own key handling: the menus open with Alt
// and their letters in both languages, Tab visits the fields in reading order and then the
// buttons with nothing in between, the certificate pages are reached with the arrow keys,
// Escape cancels a dialog and Return presses its default button.

#include <cctype>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <wx/menu.h>

#include "DialogInput.h"
#include "DialogTesting.h"
#include "GtkKeys.h"
#include "HolderCertificates.h"
#include "KelvaneAppTest.h"
#include "MainWindowAccess.h"
#include "RealModalLoop.h"
#include "SimulatedCard.h"
#include "gui/MyChangePinDlg.h"
#include "gui/MyCheckPinDlg.h"
#include "gui/MyKelvaneAboutDlg.h"
#include "gui/MyKelvaneFrame.h"
#include "gui/MyReaderSelectionDlg.h"
#include "gui/MyUnblockPinDlg.h"

namespace {

using Lines = std::vector<std::string>;

const char kReader[] = "Kestrava Duo Reader 00 00";
const char kEnglish[] = "[Languages]\nSelected=60\n";
const char kLatvian[] = "[Languages]\nSelected=127\n";

// Types the characters on the keyboard into whatever has the focus in the window.
void TypeOnKeyboard(wxWindow& window, const std::string& characters)
{
    for (char character : characters)
        PressGtkKey(window, gdk_unicode_to_keyval(static_cast<guint32>(character)));
}

// The stops Tab visits in the dialog that the action opens; Escape then closes it.
template <class Dialog, class Action> Lines DialogTabStops(Action open)
{
    Lines stops;
    wxTEST_DIALOG(open(), RunModal<Dialog>().Then([&](Dialog& dialog) {
        stops = TabStops(dialog);
        PressGtkKey(dialog, GDK_KEY_Escape);
    }));
    return stops;
}

class KeyboardTest : public KelvaneAppTest
{
protected:
    void Start(const std::string& settings = kEnglish)
    {
        LoadSimState(ReaderStateText(kReader, HolderCardText()));
        WriteSettingsFile(settings);
        ASSERT_TRUE(StartKelvane());
    }

    void Connect()
    {
        MainWindowTestAccess().ClickConnect();
        ASSERT_NE(MainWindowTestAccess().ConnectedSlot(), std::nullopt);
        MarkLog();
    }

    wxButton* SignaturePageButton(int button)
    {
        return MainWindowTestAccess().Page(CertificatePage::Signature).buttons[button];
    }
};

// ---- Menus ---------------------------------------------------------------------------

// The letter a label underlines, lower-case; 0 without one.
char Mnemonic(const wxString& label)
{
    const int mark = label.Find('&');
    if (mark == wxNOT_FOUND || mark + 1 >= static_cast<int>(label.length()))
        return 0;
    return static_cast<char>(std::tolower(
        static_cast<unsigned char>(static_cast<wxChar>(label[static_cast<size_t>(mark) + 1]))));
}

// The labels of one menu, or of the menu bar, that have no letter or share one.
Lines LabelsWithoutTheirOwnLetter(const std::vector<wxString>& labels)
{
    Lines faults;
    for (size_t i = 0; i < labels.size(); ++i) {
        const char letter = Mnemonic(labels[i]);
        bool shared = false;
        for (size_t j = 0; j < labels.size(); ++j)
            shared |= j != i && letter != 0 && Mnemonic(labels[j]) == letter;
        if (letter == 0 || shared)
            faults.push_back(labels[i].utf8_string());
    }
    return faults;
}

void ExpectEveryMenuHasItsOwnLetters(wxMenuBar& bar)
{
    std::vector<wxString> menus;
    for (size_t menu = 0; menu < bar.GetMenuCount(); ++menu)
        menus.push_back(bar.GetMenuLabel(menu));
    EXPECT_EQ(LabelsWithoutTheirOwnLetter(menus), Lines{}) << "in the menu bar";

    std::vector<wxMenu*> open;
    for (size_t menu = 0; menu < bar.GetMenuCount(); ++menu)
        open.push_back(bar.GetMenu(menu));
    while (!open.empty()) {
        wxMenu* menu = open.back();
        open.pop_back();
        std::vector<wxString> items;
        for (wxMenuItem* item : menu->GetMenuItems()) {
            if (item->IsSeparator())
                continue;
            items.push_back(item->GetItemLabel());
            if (item->GetSubMenu())
                open.push_back(item->GetSubMenu());
        }
        EXPECT_EQ(LabelsWithoutTheirOwnLetter(items), Lines{})
            << "in the menu with " << items.front().utf8_string();
    }
}

struct MenuLetterCase
{
    const char* name;
    const char* settings;
    char settingsLetter;
    char cardReaderLetter;
    char helpLetter;
    char aboutLetter;
};

void PrintTo(const MenuLetterCase& c, std::ostream* out)
{
    *out << c.name;
}

class MenuLetterTest : public KeyboardTest, public ::testing::WithParamInterface<MenuLetterCase>
{
};

TEST_P(MenuLetterTest, EveryMenuItemHasItsOwnLetter)
{
    Start(GetParam().settings);
    ExpectEveryMenuHasItsOwnLetters(*Window().GetMenuBar());
}

// Alt and the menu's letter open it; the item's letter then chooses the item.
TEST_P(MenuLetterTest, AltAndTheLettersOpenTheReaderChoiceAndAbout)
{
    const MenuLetterCase& c = GetParam();
    Start(c.settings);
    bool readerDialogOpened = false;
    bool aboutOpened = false;

    wxTEST_DIALOG(
        {
            PressGtkKey(Window(), gdk_unicode_to_keyval(c.settingsLetter), GDK_MOD1_MASK);
            PressGtkKey(Window(), gdk_unicode_to_keyval(c.cardReaderLetter));
        },
        RunModal<MyReaderSelectionDlg>().Then([&](MyReaderSelectionDlg& dialog) {
            readerDialogOpened = true;
            PressGtkKey(dialog, GDK_KEY_Escape);
        }));
    wxTEST_DIALOG(
        {
            PressGtkKey(Window(), gdk_unicode_to_keyval(c.helpLetter), GDK_MOD1_MASK);
            PressGtkKey(Window(), gdk_unicode_to_keyval(c.aboutLetter));
        },
        RunModal<MyKelvaneAboutDlg>().Then([&](MyKelvaneAboutDlg& dialog) {
            aboutOpened = true;
            PressGtkKey(dialog, GDK_KEY_Escape);
        }));

    EXPECT_TRUE(readerDialogOpened);
    EXPECT_TRUE(aboutOpened);
}

INSTANTIATE_TEST_SUITE_P(Languages, MenuLetterTest,
                         ::testing::Values(MenuLetterCase{"English", kEnglish, 's', 'c', 'h', 'a'},
                                           MenuLetterCase{"Latvian", kLatvian, 'i', 'k', 'p', 'a'}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Tab order -----------------------------------------------------------------------

TEST_F(KeyboardTest, TheWelcomePageIsItsTwoButtonsAndItsTab)
{
    Start();
    EXPECT_EQ(TabStops(Window()), (Lines{"Connect to a card reader", "Help", "tab Welcome"}));
}

// After connecting, the focus is on the certificate pages' tabs; Tab goes round the page's
// fields and buttons in reading order, and the arrow keys turn the pages.
TEST_F(KeyboardTest, TheCertificatePagesAreReachedAndReadInOrder)
{
    Start();
    Connect();

    EXPECT_EQ(TabStops(Window()),
              (Lines{"tab Authentication Certificate", "tab Card Information", "First Name",
                     "Last Name", "Personal Number", "Authority Name", "From", "To", "Check PIN1",
                     "Export Certificate", "Details", "Change PIN1", "Unblock PIN1"}));

    PressGtkKey(Window(), GDK_KEY_Right);
    EXPECT_EQ(MainWindowTestAccess().CertificateNotebook()->GetSelection(), 1);
    EXPECT_EQ(TabStops(Window()),
              (Lines{"tab Signature Certificate", "tab Card Information", "First Name", "Last Name",
                     "Personal Number", "Authority Name", "From", "To", "Check PIN2",
                     "Export Certificate", "Details", "Change PIN2", "Unblock PIN2"}));
}

// With the card taken out, the arrow key that would turn to the card's pages brings the
// warning, and the Welcome page stays, as it does for a click on the tab. The key is let go
// while the warning is in front, so the main window sees only its press.
TEST_F(KeyboardTest, TurningToTheCardsPagesWithTheCardTakenOutStaysOnWelcome)
{
    Start();
    Connect();
    MainWindowTestAccess().ChooseTab(0);
    // From the Welcome page's first button back to its tab.
    PressGtkKey(Window(), GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK);
    ASSERT_EQ(FocusedControl(Window()), MainWindowTestAccess().MainNotebook());
    ASSERT_EQ(sim_remove_card(0), 0) << sim_last_error();

    wxTEST_DIALOG(PressGtkKeyDown(Window(), GDK_KEY_Right),
                  ExpectWarning("No smart card detected on your machine"));

    EXPECT_EQ(MainWindowTestAccess().MainNotebook()->GetSelection(), 0);
    EXPECT_EQ(MainWindowTestAccess().StatusText(), "Not connected");
    EXPECT_EQ(TabStops(Window()), (Lines{"tab Welcome", "Connect to a card reader", "Help"}));
}

TEST_F(KeyboardTest, ThePinDialogsAreTheirFieldsThenCancelThenOkOnceItMayBePressed)
{
    Start();
    Connect();
    Lines empty;
    Lines filled;

    wxTEST_DIALOG(MainWindowTestAccess().Click(SignaturePageButton(1)),
                  RunModal<MyChangePinDlg>().Then([&](MyChangePinDlg& dialog) {
                      empty = TabStops(dialog);
                      // The focus is back on the first field after the round.
                      TypeOnKeyboard(dialog, "123456");
                      PressGtkKey(dialog, GDK_KEY_Tab);
                      TypeOnKeyboard(dialog, "654321");
                      PressGtkKey(dialog, GDK_KEY_Tab);
                      TypeOnKeyboard(dialog, "654321");
                      PressGtkKey(dialog, GDK_KEY_Tab);
                      filled = TabStops(dialog);
                      PressGtkKey(dialog, GDK_KEY_Escape);
                  }));

    // Without the filler beside the tries label, and without OK while it is disabled.
    EXPECT_EQ(empty, (Lines{"Current PIN2", "New PIN2", "Confirm New PIN2", "Cancel"}));
    EXPECT_EQ(filled, (Lines{"Cancel", "OK", "Current PIN2", "New PIN2", "Confirm New PIN2"}));

    EXPECT_EQ(DialogTabStops<MyUnblockPinDlg>([] {
                  MainWindowTestAccess().Click(
                      MainWindowTestAccess().Page(CertificatePage::Authentication).buttons[2]);
              }),
              (Lines{"PUK", "New PIN1", "Confirm New PIN1", "Cancel"}));
}

// The check dialog is its one field, then Cancel, then OK once the PIN is long enough; the
// warning above the field is read, not stopped at.
TEST_F(KeyboardTest, ThePinCheckDialogIsItsFieldThenCancelThenOk)
{
    Start();
    Connect();
    Lines empty;
    Lines filled;

    wxTEST_DIALOG(MainWindowTestAccess().Click(SignaturePageButton(4)),
                  RunModal<MyCheckPinDlg>().Then([&](MyCheckPinDlg& dialog) {
                      empty = TabStops(dialog);
                      // PIN2 has at least six digits.
                      TypeOnKeyboard(dialog, "12345");
                      EXPECT_FALSE(StandardButton(dialog, wxID_OK)->IsEnabled());
                      TypeOnKeyboard(dialog, "6");
                      filled = TabStops(dialog);
                      PressGtkKey(dialog, GDK_KEY_Escape);
                  }));

    EXPECT_EQ(empty, (Lines{"PIN2", "Cancel"}));
    EXPECT_EQ(filled, (Lines{"PIN2", "Cancel", "OK"}));
}

TEST_F(KeyboardTest, TheReaderChoiceIsOneStopForTheListThenTheButtons)
{
    Start();
    EXPECT_EQ(DialogTabStops<MyReaderSelectionDlg>(
                  [] { MainWindowTestAccess().ChooseMenu(ID_MENU_CARD_READER); }),
              (Lines{"Reader Name", "Cancel", "OK"}));
}

TEST_F(KeyboardTest, AboutOpensOnOkThenVisitsItsLinksAndTheDevelopersSection)
{
    Start();
    EXPECT_EQ(
        DialogTabStops<MyKelvaneAboutDlg>([] { MainWindowTestAccess().ChooseMenu(wxID_ABOUT); }),
        (Lines{"OK", "https://www.eid.example/en/", "Version History", "Developers"}));
}

// ---- Escape and Return ---------------------------------------------------------------

TEST_F(KeyboardTest, EscapeCancelsThePinChange)
{
    Start();
    Connect();
    wxTEST_DIALOG(MainWindowTestAccess().Click(SignaturePageButton(1)),
                  RunModal<MyChangePinDlg>().Then([](MyChangePinDlg& dialog) {
                      TypeOnKeyboard(dialog, "12");
                      PressGtkKey(dialog, GDK_KEY_Escape);
                  }));
    EXPECT_EQ(NewLogMessages(), (Lines{"Change of PIN2 requested", "Request canceled by user"}));
}

// Return in a field presses OK once the entry may be confirmed, and does nothing before.
TEST_F(KeyboardTest, ReturnConfirmsThePinChangeOnlyOnceOkMayBePressed)
{
    Start();
    Connect();
    bool openAfterEarlyReturn = false;
    wxTEST_DIALOG(MainWindowTestAccess().Click(SignaturePageButton(1)),
                  RunModal<MyChangePinDlg>().Then([&](MyChangePinDlg& dialog) {
                      TypeOnKeyboard(dialog, "123456");
                      PressGtkKey(dialog, GDK_KEY_Return);
                      openAfterEarlyReturn = real_modal_loop::IsRunningForReal(&dialog);
                      PressGtkKey(dialog, GDK_KEY_Tab);
                      TypeOnKeyboard(dialog, "654321");
                      PressGtkKey(dialog, GDK_KEY_Tab);
                      TypeOnKeyboard(dialog, "654321");
                      PressGtkKey(dialog, GDK_KEY_Return);
                  }),
                  ExpectInformation("PIN2 has been changed successfully"));
    EXPECT_TRUE(openAfterEarlyReturn) << "Return confirmed an incomplete entry";
    EXPECT_EQ(NewLogMessages(),
              (Lines{"Change of PIN2 requested", "PIN2 has been changed successfully"}));
}

// Down steps to the attached reader in the list; Return keeps it as OK does.
TEST_F(KeyboardTest, ReturnKeepsTheReaderChosenWithTheArrowKeys)
{
    Start();
    wxTEST_DIALOG(MainWindowTestAccess().ChooseMenu(ID_MENU_CARD_READER),
                  RunModal<MyReaderSelectionDlg>().Then([](MyReaderSelectionDlg& dialog) {
                      PressGtkKey(dialog, GDK_KEY_Down);
                      PressGtkKey(dialog, GDK_KEY_Return);
                  }));
    EXPECT_EQ(NewLogMessages().back(), std::string("New prefered reader = \"") + kReader + "\"");
}

TEST_F(KeyboardTest, EscapeLeavesThePreferredReaderAsItWas)
{
    Start();
    MarkLog();
    wxTEST_DIALOG(MainWindowTestAccess().ChooseMenu(ID_MENU_CARD_READER),
                  RunModal<MyReaderSelectionDlg>().Then([](MyReaderSelectionDlg& dialog) {
                      PressGtkKey(dialog, GDK_KEY_Down);
                      PressGtkKey(dialog, GDK_KEY_Escape);
                  }));
    for (const std::string& line : NewLogMessages())
        EXPECT_EQ(line.find("prefered reader"), std::string::npos) << line;
}

// The About dialog ends on either key; a key that left it open fails the dialog's watchdog.
class AboutKeyTest : public KeyboardTest, public ::testing::WithParamInterface<guint>
{
};

TEST_P(AboutKeyTest, ClosesTheAboutDialog)
{
    Start();
    const size_t callsAtStart = Programs().Calls().size();
    wxTEST_DIALOG(MainWindowTestAccess().ChooseMenu(wxID_ABOUT),
                  RunModal<MyKelvaneAboutDlg>().Then(
                      [](MyKelvaneAboutDlg& dialog) { PressGtkKey(dialog, GetParam()); }));
    EXPECT_EQ(Programs().Calls().size(), callsAtStart) << "a key followed a link";
}

INSTANTIATE_TEST_SUITE_P(Keys, AboutKeyTest, ::testing::Values(GDK_KEY_Escape, GDK_KEY_Return),
                         [](const auto& info) {
                             return std::string(info.param == GDK_KEY_Escape ? "Escape" : "Return");
                         });

} // namespace
