// Help > Diagnostics: what the program and the desktop tell of themselves, put before the
// report of the module and the cards.

#include <wx/intl.h>
#include <wx/utils.h>

#include <gtk/gtk.h>

#include "card/DiagnosticsReport.h"
#include "card/ModulePath.h"
#include "gui/MyDiagnosticsDlg.h"
#include "gui/MyKelvaneFrame.h"

namespace {

wxString DisplayLanguage()
{
    const wxLocale* locale = wxGetLocale();
    if (locale == nullptr)
        return "English (no catalog in use)";
    return wxLocale::GetLanguageName(locale->GetLanguage()) + " (" + locale->GetCanonicalName() +
           ")";
}

// The language the desktop asks for, in the variables' own order of precedence.
wxString SystemLocale()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        wxString value;
        if (wxGetEnv(variable, &value) && !value.empty())
            return value + " (" + variable + ")";
    }
    return "C (none set)";
}

// What GTK draws on: the desktop's own session type can differ from it (GDK_BACKEND).
wxString DesktopSession()
{
    GdkDisplay* display = gdk_display_get_default();
    const wxString type = display ? wxString(G_OBJECT_TYPE_NAME(display)) : wxString("none");
    wxString session;
    if (type.Contains("Wayland"))
        session = "Wayland";
    else if (type.Contains("X11"))
        session = "X11";
    else
        session = type;
    wxString declared;
    if (wxGetEnv("XDG_SESSION_TYPE", &declared) && !declared.empty())
        session += " (XDG_SESSION_TYPE=" + declared + ")";
    return session;
}

} // namespace

void MyKelvaneFrame::ShowDiagnostics()
{
    wxString report;
    {
        wxBusyCursor busy;
        const DiagnosticsSetting setting{KELVANE_VERSION, DisplayLanguage(), SystemLocale(),
                                         DesktopSession(), kPkcs11ModulePath};
        report = m_card.DiagnosticsReport(setting);
    }
    MyDiagnosticsDlg dialog(this, report);
    dialog.SetIcon(GetIcon());
    dialog.ShowModal();
}
