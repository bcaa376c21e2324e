#include "gui/AccessibleStatusBar.h"

#include <gtk/gtk.h>

AccessibleStatusBar::AccessibleStatusBar(wxWindow* parent, wxWindowID id, long style,
                                         const wxString& name)
    : wxStatusBar(parent, id, style, name)
{
    if (AtkObject* accessible = gtk_widget_get_accessible(GetHandle()))
        atk_object_set_role(accessible, ATK_ROLE_STATUSBAR);
}

void AccessibleStatusBar::DoUpdateStatusText(int field)
{
    wxStatusBar::DoUpdateStatusText(field);
    if (m_menuHelpShown)
        return;

    m_text = ShownText();
    if (AtkObject* accessible = gtk_widget_get_accessible(GetHandle()))
        atk_object_set_name(accessible, m_text.utf8_str());

    if (!IsShownOnScreen()) {
        // Whoever meets the window reads the bar with it; only later changes are news.
        m_announced = m_text;
        return;
    }
    // One operation may set the bar more than once (a connection dropped, then another made);
    // the holder hears where it ended, once the event that changed it is handled.
    if (!m_announcementPending) {
        m_announcementPending = true;
        CallAfter(&AccessibleStatusBar::AnnounceChange);
    }
}

void AccessibleStatusBar::AnnounceChange()
{
    m_announcementPending = false;
    if (m_text == m_announced)
        return;
    m_announced = m_text;
    m_announcer.Announce(m_text);
}

AccessibleStatusBar::MenuHelpShown::MenuHelpShown(wxStatusBar* bar)
    : m_bar(dynamic_cast<AccessibleStatusBar*>(bar))
{
    if (m_bar)
        m_bar->m_menuHelpShown = true;
}

AccessibleStatusBar::MenuHelpShown::~MenuHelpShown()
{
    if (m_bar)
        m_bar->m_menuHelpShown = false;
}

// The texts of the fields that show one, in their order on the bar.
wxString AccessibleStatusBar::ShownText() const
{
    wxString text;
    for (int field = 0; field < GetFieldsCount(); ++field) {
        const wxString fieldText = GetStatusText(field);
        if (fieldText.empty())
            continue;
        if (!text.empty())
            text += ", ";
        text += fieldText;
    }
    return text;
}
