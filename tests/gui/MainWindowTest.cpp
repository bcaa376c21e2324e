// The main window as the user first meets it, its menus, and the return to the
// not-connected state.

#include <string>

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/statbmp.h>

#include "DesignedSize.h"
#include "KelvaneAppTest.h"
#include "LargerText.h"
#include "MainWindowAccess.h"
#include "gui/MyKelvaneFrame.h"
#include "gui/images/Images.h"

namespace {

// Starts the application afresh for each test and checks its main window from outside, through the
// controls that MainWindowTestAccess hands out. One shared check describes the not-connected
// state; it is applied both to a newly opened window and to one that was filled by hand and then
// reset. Two derived fixtures enlarge the text before the application starts, so that size and
// placement can be checked when the content outgrows the design. The remaining tests compare
// pages, buttons and menus with fixed texts, restart under another stored language, and leave
// through the menu.
const CertificatePage kAllPages[] = {CertificatePage::Authentication, CertificatePage::Signature,
                                     CertificatePage::Ciphering};

class MainWindowTest : public KelvaneAppTest
{
protected:
    void SetUp() override
    {
        // The base fixture is prepared before the application starts. A failed start is fatal
        // here, so googletest skips the test body, which needs a window to work on.
        KelvaneAppTest::SetUp();
        ASSERT_TRUE(StartKelvane());
    }

    // Every property of the not-connected state that a user can see.
    void ExpectNotConnected()
    {
        MainWindowTestAccess window(Window());
        EXPECT_EQ(window.MainNotebook()->GetSelection(), 0);
        // IsThisEnabled reads the control's own flag. IsEnabled would also be false for a child
        // whose parent is disabled, so a page or button left enabled inside the disabled notebook
        // would go unnoticed.
        EXPECT_FALSE(window.CardInformationPage()->IsThisEnabled());
        EXPECT_FALSE(window.CertificateNotebook()->IsThisEnabled());
        for (CertificatePage page : kAllPages) {
            const CertificatePageView view = window.Page(page);
            EXPECT_FALSE(view.panel->IsThisEnabled());
            for (wxTextCtrl* field : view.fields)
                EXPECT_EQ(field->GetValue(), "");
            for (wxButton* button : view.buttons)
                EXPECT_FALSE(button->IsThisEnabled()) << button->GetLabel();
            EXPECT_EQ(window.CertificateBuffer(page).GetDataLen(), 0u);
        }
        EXPECT_EQ(window.StatusText(), "Not connected");
        EXPECT_EQ(window.ConnectedSlot(), std::nullopt);
    }
};

TEST_F(MainWindowTest, OpensNotConnectedOnTheWelcomePage)
{
    ExpectNotConnected();
    EXPECT_EQ(Window().GetTitle(), "Orvanta Kelvane");
    EXPECT_TRUE(Window().IsShown());
}

TEST_F(MainWindowTest, HasAFixedSizeAndNoMaximiseBox)
{
    const wxSize designed(600, 600);
    EXPECT_TRUE(
        HasItsDesignedSizeUnlessTheContentNeedsMore(Window(), {designed, designed, designed}));
    EXPECT_FALSE(Window().HasFlag(wxMAXIMIZE_BOX));
    EXPECT_FALSE(Window().HasFlag(wxRESIZE_BORDER));
}

// As much room above as below it, and on its left as on its right, on the display it is on.
void ExpectCentredOnItsDisplay(wxTopLevelWindow& window)
{
    // The client area leaves out what the desktop reserves, such as panels, so the window is
    // centred in the space it can really use.
    const wxRect area = wxDisplay(&window).GetClientArea();
    const wxRect placed = window.GetScreenRect();
    // One pixel of difference is allowed because an odd remainder cannot be halved. On an area
    // 1024 wide, a window 601 wide leaves 423 pixels: 211 on one side and 212 on the other.
    EXPECT_NEAR(placed.GetLeft() - area.GetLeft(), area.GetRight() - placed.GetRight(), 1)
        << "the window spans x " << placed.GetLeft() << " to " << placed.GetRight();
    EXPECT_NEAR(placed.GetTop() - area.GetTop(), area.GetBottom() - placed.GetBottom(), 1)
        << "the window spans y " << placed.GetTop() << " to " << placed.GetBottom();
}

TEST_F(MainWindowTest, OpensInTheMiddleOfItsDisplay)
{
    ExpectCentredOnItsDisplay(Window());
}

// Twice the text does not fit the window's designed size: it grows, as far as its content needs
// and no further, in both directions.
class MainWindowLargeTextTest : public MainWindowTest
{
private:
    // Built with the fixture, hence before SetUp starts the application, so the window is laid out
    // with the larger text from the beginning.
    LargerText m_largerText{2};
};

TEST_F(MainWindowLargeTextTest, GrowsAsFarAsItsContentNeeds)
{
    const wxSize designed(600, 600);
    EXPECT_TRUE(
        HasItsDesignedSizeUnlessTheContentNeedsMore(Window(), {designed, designed, designed}));
    // The size check above also accepts a window at its designed size, so growth past 600 is asked
    // for separately in each direction.
    EXPECT_GT(Window().GetSize().x, designed.x) << "the text was not made larger";
    EXPECT_GT(Window().GetSize().y, designed.y) << "the text was not made larger";
    ExpectCentredOnItsDisplay(Window());
}

// Three times the text makes the window larger than the test display both ways: it starts at
// the display's top left corner, its title bar and the start of its content on the screen.
class MainWindowLargerThanItsDisplayTest : public MainWindowTest
{
private:
    LargerText m_largerText{3};
};

TEST_F(MainWindowLargerThanItsDisplayTest, StartsAtTheTopLeftCornerOfItsDisplay)
{
    const wxRect area = wxDisplay(&Window()).GetClientArea();
    const wxRect placed = Window().GetScreenRect();
    // Fatal, because the corner position below only tells something when the window is larger than
    // the area both ways; one that fits is centred instead.
    ASSERT_GT(placed.width, area.width) << "the window fits the display";
    ASSERT_GT(placed.height, area.height) << "the window fits the display";
    EXPECT_EQ(placed.GetTopLeft(), area.GetTopLeft())
        << "the window starts at " << placed.x << "," << placed.y;
    const wxSize designed(600, 600);
    EXPECT_TRUE(
        HasItsDesignedSizeUnlessTheContentNeedsMore(Window(), {designed, designed, designed}));
}

TEST_F(MainWindowTest, ShowsTheWelcomePageAndTheCertificatePages)
{
    MainWindowTestAccess window(Window());
    wxNotebook* main = window.MainNotebook();
    // The count is checked first and fatally, since the texts below are read by page index.
    ASSERT_EQ(main->GetPageCount(), 2u);
    EXPECT_EQ(main->GetPageText(0), "Welcome");
    EXPECT_EQ(main->GetPageText(1), "Card Information");

    wxNotebook* certificates = window.CertificateNotebook();
    ASSERT_EQ(certificates->GetPageCount(), 3u);
    EXPECT_EQ(certificates->GetPageText(0), "Authentication Certificate");
    EXPECT_EQ(certificates->GetPageText(1), "Signature Certificate");
    EXPECT_EQ(certificates->GetPageText(2), "Ciphering Certificate");
    EXPECT_EQ(certificates->GetSelection(), 0);

    EXPECT_EQ(window.ConnectButton()->GetLabel(), "Connect to a card reader");
    // The label is compared whole, with its 33 trailing spaces, 37 characters in all.
    EXPECT_EQ(window.HelpButton()->GetLabel(), "Help" + std::string(33, ' '));
    // Rows follow the order of kAllPages and columns that of the page's buttons. The
    // authentication and ciphering pages share PIN1, while the signature page has PIN2.
    const char* pinLabels[][5] = {
        {"Export Certificate", "Change PIN1", "Unblock PIN1", "Details", "Check PIN1"},
        {"Export Certificate", "Change PIN2", "Unblock PIN2", "Details", "Check PIN2"},
        {"Export Certificate", "Change PIN1", "Unblock PIN1", "Details", "Check PIN1"}};
    for (int page = 0; page < 3; ++page) {
        const CertificatePageView view = window.Page(kAllPages[page]);
        for (int button = 0; button < 5; ++button)
            EXPECT_EQ(view.buttons[button]->GetLabel(), pinLabels[page][button]);
    }
}

TEST_F(MainWindowTest, MenusCarryTheirIdentifiersAndHelpTexts)
{
    wxMenuBar* bar = Window().GetMenuBar();
    ASSERT_EQ(bar->GetMenuCount(), 2u);
    EXPECT_EQ(bar->GetMenuLabelText(0), "Settings");
    EXPECT_EQ(bar->GetMenuLabelText(1), "Help");

    struct Item
    {
        // The identifier is the key for the lookup; the other members are what the entry found
        // must show.
        int id;
        const char* label;
        const char* help;
    };
    const Item items[] = {
        {1000, "Card Reader", "Select your prefered smart card reader"},
        {1001, "English", "Choose English as a display language"},
        {1002, "Latviešu", "Choose Latvian as a display language"},
        {wxID_EXIT, "Exit", "Exit Orvanta Kelvane"},
        {1003, "Help Contents", "Display help for Orvanta Kelvane"},
        {1004, "Logs", "Display logs for Orvanta Kelvane"},
        {wxID_ABOUT, "About", "About Orvanta Kelvane"},
    };
    for (const Item& expected : items) {
        // The menu bar's search goes down into submenus, so the two language entries are found the
        // same way as the top-level ones.
        wxMenuItem* item = bar->FindItem(expected.id);
        ASSERT_NE(item, nullptr) << expected.label;
        // GetItemLabelText drops mnemonics and accelerators. The expected label is decoded as
        // UTF-8 because the Latvian entry has a letter outside ASCII.
        EXPECT_EQ(item->GetItemLabelText(), wxString::FromUTF8(expected.label));
        EXPECT_EQ(item->GetHelp(), expected.help);
        EXPECT_EQ(item->GetKind(), wxITEM_NORMAL);
        EXPECT_TRUE(item->GetBitmap().IsOk()) << expected.label << " has no icon";
    }

    wxMenu* settings = bar->GetMenu(0);
    // A submenu counts as one item, so the language entries inside it add nothing to the six.
    // Positions run from 0 to 5, and the checks below rely on this order.
    ASSERT_EQ(settings->GetMenuItemCount(), 6u);
    EXPECT_EQ(settings->FindItemByPosition(1)->GetItemLabelText(), "Language");
    EXPECT_NE(settings->FindItemByPosition(1)->GetSubMenu(), nullptr);
    // Check items, without an icon (TypePinsOnComputerTest, CardWatchTest).
    EXPECT_EQ(settings->FindItemByPosition(2)->GetId(), ID_MENU_TYPE_PINS_ON_COMPUTER);
    EXPECT_EQ(settings->FindItemByPosition(3)->GetId(), ID_MENU_FOLLOW_CARD_READER);
    EXPECT_EQ(settings->FindItemByPosition(3)->GetKind(), wxITEM_CHECK);
    EXPECT_EQ(settings->FindItemByPosition(3)->GetHelp(),
              "Show the card as soon as it is put in the reader, and clear the window when it is "
              "taken out");
    EXPECT_TRUE(settings->FindItemByPosition(4)->IsSeparator());
    EXPECT_EQ(settings->FindItemByPosition(5)->GetId(), wxID_EXIT);
}

TEST_F(MainWindowTest, ResetToNotConnectedClearsAFilledWindow)
{
    MainWindowTestAccess window(Window());
    // The window is filled by hand, without any card, so that the reset has something to undo; on
    // a fresh window the final check would pass even if the reset did nothing.
    window.CardInformationPage()->Enable();
    window.CertificateNotebook()->Enable();
    for (CertificatePage page : kAllPages) {
        const CertificatePageView view = window.Page(page);
        view.panel->Enable();
        for (wxTextCtrl* field : view.fields)
            field->ChangeValue("something shown");
        for (wxButton* button : view.buttons)
            button->Enable();
        // The accessor gives read-only access, so the const is cast away. Binding a reference
        // matters: appending to a copy would leave the buffer that the final check reads empty.
        wxMemoryBuffer& buffer = const_cast<wxMemoryBuffer&>(window.CertificateBuffer(page));
        buffer.AppendData("\x30\x82", 2);
    }
    // ChangeSelection sends no page-change event, unlike SetSelection. Moving to the card page
    // through an event would make the window turn to the module, which this test keeps out of.
    window.MainNotebook()->ChangeSelection(1);
    Window().SetStatusText("Connected to \"Some reader\"");

    Window().ResetToNotConnected();

    ExpectNotConnected();
}

TEST_F(MainWindowTest, TheBannerFollowsTheStoredLanguage)
{
    // The loop assigns every cast result, so the pointer ends up null when no child is a static
    // bitmap, and the assertion after it catches that.
    wxStaticBitmap* banner = nullptr;
    for (wxWindow* child : MainWindowTestAccess(Window()).WelcomePage()->GetChildren())
        if ((banner = dynamic_cast<wxStaticBitmap*>(child)))
            break;
    ASSERT_NE(banner, nullptr);
    // IsSameAs is true when two bitmaps share the same data, not when their pixels merely match,
    // so the window has to show the very bitmap this function gives out.
    EXPECT_TRUE(banner->GetBitmap().IsSameAs(GetWelcomeBannerBitmap()));

    // The first run ends before the settings are written, and the second run then starts with the
    // new language value.
    ExitKelvane();
    WriteSettingsFile("[Languages]\nSelected=127\n");
    ASSERT_TRUE(StartKelvane());
    // The old pointer belongs to the window of the first run. Cleared, it cannot satisfy the
    // assertion if the new page has no children to loop over.
    banner = nullptr;
    for (wxWindow* child : MainWindowTestAccess(Window()).WelcomePage()->GetChildren())
        if ((banner = dynamic_cast<wxStaticBitmap*>(child)))
            break;
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->GetBitmap().IsSameAs(GetWelcomeBannerLatvianBitmap()));
}

TEST_F(MainWindowTest, ExitFromTheSettingsMenuEndsTheRun)
{
    MainWindowTestAccess(Window()).ChooseMenu(wxID_EXIT);
    // wxWidgets puts off deleting a closed top-level window until events are processed, so the top
    // window is looked up only after this call.
    ProcessEvents();
    EXPECT_EQ(wxTheApp->GetTopWindow(), nullptr);

    ExitKelvane();
    // The exit line is third from the end, with two more after it: in a log of ten messages it has
    // index 7.
    EXPECT_EQ(LogMessages()[LogMessages().size() - 3], "Kelvane exited");
}

} // namespace
