// Help > About shows the program's name and version, its links and the collapsed developers'
// section; the links open their documents in the desktop's programs, never through the
// toolkit's own action for a link.

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <wx/collpane.h>
#include <wx/hyperlink.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "DialogInput.h"
#include "DialogTesting.h"
#include "KelvaneAppTest.h"
#include "MainWindowAccess.h"
#include "ProgramsAfterStartUp.h"
#include "RealModalLoop.h"
#include "gui/MyKelvaneAboutDlg.h"
#include "gui/images/Images.h"

namespace {

// What a user sees of the dialog, found as a user would find it: by kind and by text.
template <class Control> std::vector<Control*> Controls(wxWindow& dialog)
{
    // GetChildren lists direct children only, in the order they were created, so controls nested
    // in the collapsible pane are not found from the dialog; a caller has to pass the pane's own
    // window for those. The cast also accepts classes derived from Control.
    std::vector<Control*> found;
    for (wxWindow* child : dialog.GetChildren())
        if (auto* control = dynamic_cast<Control*>(child))
            found.push_back(control);
    return found;
}

// Keeps the order of creation, so a test that compares the whole vector also fails on an extra,
// missing or moved text.
std::vector<std::string> Labels(wxWindow& dialog)
{
    std::vector<std::string> labels;
    for (wxStaticText* label : Controls<wxStaticText>(dialog))
        labels.push_back(label->GetLabel().utf8_string());
    return labels;
}

// Matches the visible label exactly, not the URL, and the first match wins. A miss records a
// non-fatal failure and returns null, which leaves it to the caller to stop.
wxHyperlinkCtrl* Link(wxWindow& dialog, const std::string& label)
{
    for (wxHyperlinkCtrl* link : Controls<wxHyperlinkCtrl>(dialog))
        if (link->GetLabel().utf8_string() == label)
            return link;
    ADD_FAILURE() << "no link \"" << label << "\"";
    return nullptr;
}

// Returns a reference, so there is no null to hand back: no pane, or more than one, throws
// instead.
wxCollapsiblePane& DevelopersPane(wxWindow& dialog)
{
    const std::vector<wxCollapsiblePane*> panes = Controls<wxCollapsiblePane>(dialog);
    if (panes.size() != 1)
        throw std::runtime_error("the dialog has no developers' pane");
    return *panes.front();
}

// Null while no modal dialog runs, so a wait can poll this before the dialog has opened.
GtkWidget* InnermostDialogWidget()
{
    wxDialog* dialog = real_modal_loop::InnermostDialog();
    return dialog ? dialog->GetHandle() : nullptr;
}

class AboutDialogTest : public ProgramsAfterStartUpTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first, since the start on the next line builds on it.
        ProgramsAfterStartUpTest::SetUp();
        // The virtual call is made here and not in a constructor, so a derived fixture's
        // SettingsText is the one used.
        StartWithSettings(SettingsText());
    }

    // What the settings file holds before the start; nothing by default.
    virtual std::string SettingsText() const { return {}; }

    // Opens the dialog from the Help menu, runs the action inside it and closes it with OK.
    void WithAboutDialog(std::function<void(MyKelvaneAboutDlg&)> action)
    {
        // The lambda holds the action by reference, which is sound because the dialog has run and
        // closed before this method returns.
        wxTEST_DIALOG(MainWindowTestAccess().ChooseMenu(wxID_ABOUT),
                      RunModal<MyKelvaneAboutDlg>().Then([&](MyKelvaneAboutDlg& dialog) {
                          // A failed ASSERT inside the action returns from the action alone, so OK
                          // is still pressed and the modal loop ends.
                          action(dialog);
                          PressButton(*StandardButton(dialog, wxID_OK));
                      }));
    }
};

TEST_F(AboutDialogTest, ShowsTheProgramItsVersionAndItsLinksInEnglish)
{
    WithAboutDialog([](MyKelvaneAboutDlg& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "About Kelvane");
        EXPECT_EQ(dialog.GetParent(), CurrentMainWindow());
        // Exactly three static texts: the links and the pane's heading are other kinds of control
        // and do not appear here.
        EXPECT_EQ(Labels(dialog),
                  (std::vector<std::string>{"Kelvane 1.2",
                                            "Copyright (C) 2024-2026 the Kelvane developers",
                                            "Kelvane for Orvanta Middleware"}));

        wxHyperlinkCtrl* authority = Link(dialog, "https://www.eid.example/en/");
        ASSERT_NE(authority, nullptr);
        EXPECT_EQ(authority->GetURL(), "https://www.eid.example/en/");
        wxHyperlinkCtrl* history = Link(dialog, "Version History");
        ASSERT_NE(history, nullptr);
        // The link itself holds a bare file name; the handler turns it into a path in the
        // executable's folder, as the tests of the opened programs check.
        EXPECT_EQ(history->GetURL(), "CHANGES.txt");

        // On GTK the pane's handle is a GtkExpander, so the heading is read from the native widget
        // that draws it.
        EXPECT_STREQ(gtk_expander_get_label(GTK_EXPANDER(DevelopersPane(dialog).GetHandle())),
                     "Developers");
        ASSERT_NE(StandardButton(dialog, wxID_OK), nullptr);

        const std::vector<wxStaticBitmap*> emblem = Controls<wxStaticBitmap>(dialog);
        // The developers' logo is a bitmap too, but it is a child of the pane's window, so only
        // the emblem counts here.
        ASSERT_EQ(emblem.size(), 1u);
        // IsSameAs compares the shared bitmap data, not pixels: a separately built bitmap with
        // equal pixels would not pass.
        EXPECT_TRUE(emblem.front()->GetBitmap().IsSameAs(GetAboutEmblemBitmap()));
    });
}

class LatvianAboutDialogTest : public AboutDialogTest
{
protected:
    // SetUp writes this before the start, so the program comes up in Latvian and no language has
    // to be chosen in the menu.
    std::string SettingsText() const override { return "[Languages]\nSelected=127\n"; }
};

// The texts in Latvian; the authority's address stays the one address it has.
TEST_F(LatvianAboutDialogTest, ShowsItsTextsInLatvianAndTheSameAuthorityAddress)
{
    WithAboutDialog([](MyKelvaneAboutDlg& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "Par Kelvane");
        EXPECT_EQ(Labels(dialog),
                  (std::vector<std::string>{"Kelvane 1.2",
                                            "Autortiesības (C) 2024–2026 Kelvane izstrādātāji",
                                            "Kelvane Orvanta starpprogrammatūrai"}));
        // The label is the address itself, so finding the link by it already shows that it was not
        // translated.
        wxHyperlinkCtrl* authority = Link(dialog, "https://www.eid.example/en/");
        ASSERT_NE(authority, nullptr);
        EXPECT_EQ(authority->GetURL(), "https://www.eid.example/en/");
        wxHyperlinkCtrl* history = Link(dialog, "Versiju vēsture");
        ASSERT_NE(history, nullptr);
        EXPECT_EQ(history->GetURL(), "CHANGES.txt");
        EXPECT_STREQ(gtk_expander_get_label(GTK_EXPANDER(DevelopersPane(dialog).GetHandle())),
                     "Izstrādātāji");
    });
}

TEST_F(AboutDialogTest, DevelopersOpensCollapsedAndShowsTheWholeLogoWhenExpanded)
{
    // These two outlive the steps below, which share them by reference: the first step fills them
    // in and the later ones read them.
    int collapsedHeight = 0;
    wxStaticBitmap* logo = nullptr;
    // WithAboutDialog would press OK straight after its action; here the event loop has to run
    // between expanding the pane and measuring it.
    wxTEST_DIALOG(MainWindowTestAccess().ChooseMenu(wxID_ABOUT),
                  RunModal<MyKelvaneAboutDlg>()
                      .WaitUntil("the dialog is on screen",
                                 [] {
                                     // The dialog can be running modally before its widget is
                                     // mapped, and sizes are only worth reading once it is.
                                     GtkWidget* shown = InnermostDialogWidget();
                                     return shown && gtk_widget_get_mapped(shown);
                                 })
                      .Then([&](MyKelvaneAboutDlg& dialog) {
                          wxCollapsiblePane& pane = DevelopersPane(dialog);
                          EXPECT_TRUE(pane.IsCollapsed());
                          // The logo is looked up in the pane's inner window, where Controls finds
                          // it as a direct child.
                          const std::vector<wxStaticBitmap*> inPane =
                              Controls<wxStaticBitmap>(*pane.GetPane());
                          ASSERT_EQ(inPane.size(), 1u);
                          logo = inPane.front();
                          EXPECT_TRUE(logo->GetBitmap().IsSameAs(GetAboutLogoBitmap()));
                          // Taken before the pane is activated, as the baseline for the growth
                          // checked in the last step.
                          collapsedHeight = dialog.GetSize().GetHeight();

                          // What a click on "Developers" (or Enter on it) does.
                          ASSERT_TRUE(gtk_widget_activate(pane.GetHandle()));
                      })
                      .WaitUntil("the logo is on screen",
                                 [&] { return logo && gtk_widget_get_mapped(logo->GetHandle()); })
                      .Then([&](MyKelvaneAboutDlg& dialog) {
                          // Only EXPECT checks are used in this step, so a failed one does not
                          // skip the OK press that ends the modal loop.
                          EXPECT_FALSE(DevelopersPane(dialog).IsCollapsed());
                          // The pane holds the whole logo with its margins, not a one-pixel strip
                          // of it.
                          EXPECT_EQ(logo->GetSize().GetHeight(), 48);
                          EXPECT_GE(logo->GetSize().GetWidth(), 160);
                          // The logo's 48 pixels plus a margin of 2 above and below: at least 52.
                          EXPECT_GE(DevelopersPane(dialog).GetPane()->GetSize().GetHeight(),
                                    48 + 2 * 2);
                          // The dialog must grow with the pane: one 300 pixels high when collapsed
                          // has to reach at least 348.
                          EXPECT_GE(dialog.GetSize().GetHeight(), collapsedHeight + 48);
                          PressButton(*StandardButton(dialog, wxID_OK));
                      }));
}

TEST_F(AboutDialogTest, VersionHistoryOpensTheFileBesideTheExecutableInstead)
{
    WithAboutDialog([](MyKelvaneAboutDlg& dialog) {
        wxHyperlinkCtrl* history = Link(dialog, "Version History");
        ASSERT_NE(history, nullptr);
        // What GTK's click on the link runs: the handler, and the toolkit's own action
        // (opening "CHANGES.txt" in the browser) unless the handler let the event go on.
        history->SendEvent();
    });

    // Program, arguments and number of calls must all match; the argument is the full path, not
    // the link's bare file name.
    EXPECT_EQ(CallsSinceStartUp(1),
              (std::vector<ProgramCall>{{"xdg-open", {ExecutableFolder() + "/CHANGES.txt"}}}));
}

TEST_F(AboutDialogTest, WithoutXdgOpenVersionHistoryOpensInGedit)
{
    // The program is already running by now, so the fallback has to be found when the link is
    // used, not at start-up.
    Programs().Remove("xdg-open");

    WithAboutDialog(
        [](MyKelvaneAboutDlg& dialog) { Link(dialog, "Version History")->SendEvent(); });

    // The fallback gets the same full path that xdg-open would have been given.
    EXPECT_EQ(CallsSinceStartUp(1),
              (std::vector<ProgramCall>{{"gedit", {ExecutableFolder() + "/CHANGES.txt"}}}));
}

TEST_F(AboutDialogTest, TheAuthorityLinkOpensItsAddressInTheBrowserOnce)
{
    WithAboutDialog([](MyKelvaneAboutDlg& dialog) {
        Link(dialog, "https://www.eid.example/en/")->SendEvent();
    });

    // A single entry is expected: if the handler opened the address and also let the event go on,
    // the toolkit's action would open it a second time.
    EXPECT_EQ(CallsSinceStartUp(1),
              (std::vector<ProgramCall>{{"default-browser", {"https://www.eid.example/en/"}}}));
}

} // namespace
