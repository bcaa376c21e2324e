#include "gui/Announcement.h"

#include <gtk/gtk.h>

#include <wx/string.h>
#include <wx/window.h>

// ATK 2.50 (Debian 13) has the "notification" signal, which the accessibility bus sends on as
// an announcement event with how urgent it is, and which Orca from 45 on says whatever has the
// focus. Before it, ATK 2.46 (Debian 12) had an "announcement" signal that the bus sends on
// the same way, but the screen readers of its day (Orca 43) listen to no such event: what
// they say unasked is a notification that shows, and one inside a status bar is the program's
// own. There the words are shown in a notice: an object of the notification role belonging to
// the source, that shows again with each new text. Only one of the two ways is taken: a
// screen reader that knew both would say the words twice.
#if ATK_CHECK_VERSION(2, 50, 0)

Announcer::~Announcer() = default;

void Announcer::Announce(const wxString& words)
{
    AtkObject* accessible = gtk_widget_get_accessible(m_source.GetHandle());
    if (accessible && !words.empty())
        g_signal_emit_by_name(accessible, "notification", words.utf8_str().data(), ATK_LIVE_POLITE);
}

#else

namespace {

// A notice is on screen for as long as it lives; a screen reader passes over an object with no
// state at all.
AtkStateSet* NoticeStates(AtkObject*)
{
    AtkStateSet* states = atk_state_set_new();
    atk_state_set_add_state(states, ATK_STATE_VISIBLE);
    atk_state_set_add_state(states, ATK_STATE_SHOWING);
    return states;
}

void InitNoticeClass(gpointer noticeClass, gpointer)
{
    ATK_OBJECT_CLASS(noticeClass)->ref_state_set = NoticeStates;
}

GType NoticeType()
{
    static const GType type = [] {
        GTypeQuery base;
        g_type_query(ATK_TYPE_OBJECT, &base);
        GTypeInfo info{};
        info.class_size = static_cast<guint16>(base.class_size);
        info.class_init = InitNoticeClass;
        info.instance_size = static_cast<guint16>(base.instance_size);
        return g_type_register_static(ATK_TYPE_OBJECT, "KelvaneNotice", &info, GTypeFlags{});
    }();
    return type;
}

} // namespace

Announcer::~Announcer()
{
    if (m_notice)
        g_object_unref(m_notice);
}

void Announcer::Announce(const wxString& words)
{
    AtkObject* accessible = gtk_widget_get_accessible(m_source.GetHandle());
    if (!accessible || words.empty())
        return;
    if (!m_notice) {
        m_notice = ATK_OBJECT(g_object_new(NoticeType(), nullptr));
        atk_object_set_role(m_notice, ATK_ROLE_NOTIFICATION);
        atk_object_set_parent(m_notice, accessible);
    }
    atk_object_set_name(m_notice, words.utf8_str());
    atk_object_notify_state_change(m_notice, ATK_STATE_SHOWING, TRUE);
}

#endif
