#pragma once

#include <wx/statusbr.h>

#include "gui/Announcement.h"

// The main window's status bar. On GTK wxWidgets draws the bar itself, and to assistive
// technologies a drawn bar is an empty panel: a screen reader could not read "Connected to"
// or "Not connected". This bar is drawn the same and tells them what it shows: its accessible
// object is a status bar named by its text, in the display language, and once the bar is on
// screen each change of its text is announced, so that a holder who does not see the screen
// hears it when it happens, wherever the focus is.
//
// While a menu is open the toolkit shows the help of the item under the pointer in the bar,
// and puts the program's text back when the menu closes. A screen reader reads the menu item
// itself; the help is shown, but it is neither the bar's name nor news.
class AccessibleStatusBar : public wxStatusBar
{
public:
    AccessibleStatusBar(wxWindow* parent, wxWindowID id, long style, const wxString& name);

    // While it lives, what the bar is given is the toolkit's menu help, or the program's text
    // that it puts back.
    class MenuHelpShown
    {
    public:
        explicit MenuHelpShown(wxStatusBar* bar);
        ~MenuHelpShown();
        MenuHelpShown(const MenuHelpShown&) = delete;
        MenuHelpShown& operator=(const MenuHelpShown&) = delete;

    private:
        AccessibleStatusBar* m_bar;
    };

protected:
    void DoUpdateStatusText(int field) override;

private:
    wxString ShownText() const;
    void AnnounceChange();

    // The program's own text, as it last set it: the bar's name, and what is announced.
    wxString m_text;
    bool m_menuHelpShown = false;
    // What the holder last heard, or saw when the bar appeared: a text changed and changed
    // back before the announcement went out is no news.
    wxString m_announced;
    bool m_announcementPending = false;
    Announcer m_announcer{*this};
};
