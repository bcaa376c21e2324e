#pragma once

// The desktop's text made larger for the life of the object, as a holder's "large text"
// setting does it: GNOME hands GTK a higher font resolution (Xft/DPI), so every font grows
// by the factor, the ones the program sets in points too. Windows made afterwards take it;
// the resolution before is put back at the end.

#include <gtk/gtk.h>

class LargerText
{
public:
    explicit LargerText(int factor)
    {
        GtkSettings* settings = gtk_settings_get_default();
        g_object_get(settings, "gtk-xft-dpi", &m_previous, nullptr);
        // The setting counts 1024ths of a dot per inch; -1 is GTK's own 96.
        const int current = m_previous > 0 ? m_previous : 96 * 1024;
        g_object_set(settings, "gtk-xft-dpi", current * factor, nullptr);
    }
    ~LargerText() { g_object_set(gtk_settings_get_default(), "gtk-xft-dpi", m_previous, nullptr); }
    LargerText(const LargerText&) = delete;
    LargerText& operator=(const LargerText&) = delete;

private:
    int m_previous = -1;
};
