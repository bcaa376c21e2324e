#include "app/MyApp.h"

#include <wx/dir.h>
#include <wx/fileconf.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/snglinst.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include <gtk/gtk.h>

#include "app/LanguageCodes.h"
#include "app/SettingsStore.h"
#include "app/StaleInstanceLock.h"
#include "card/Cryptoki.h"
#include "card/PreferredReaderSetting.h"
#include "gui/AccessibleNames.h"
#include "gui/FitToContent.h"
#include "gui/KeyboardStops.h"
#include "gui/MyKelvaneFrame.h"
#include "gui/WindowPlacement.h"
#include "gui/images/Images.h"

namespace {

const wxString kLogBanner(wxUniChar('*'), 92);
const char kLogTimestampFormat[] = "%d-%m-%Y %H:%M:%S";

// Starts a program without waiting, but only when it is on the PATH: the toolkit's
// asynchronous launcher reports success even for a program that does not exist.
void LaunchIfInstalled(const wxString& program, const wxString& arguments)
{
    wxPathList path;
    path.AddEnvList("PATH");
    if (path.FindAbsoluteValidPath(program).empty())
        return;
    wxExecute(program + " " + arguments, wxEXEC_ASYNC);
}

} // namespace

MyApp::MyApp() = default;

MyApp::~MyApp()
{
    m_logFile.Close();
}

void MyApp::RunDesktopTweaks()
{
    // GNOME 2 desktops hide icons in menus and on buttons unless told otherwise.
    LaunchIfInstalled("gconftool-2",
                      "--type boolean --set /desktop/gnome/interface/menus_have_icons true");
    LaunchIfInstalled("gconftool-2",
                      "--type boolean --set /desktop/gnome/interface/buttons_have_icons true");

    // GTK 3 does not read those settings; it has its own for this process.
    if (GtkSettings* settings = gtk_settings_get_default()) {
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        g_object_set(settings, "gtk-menu-images", TRUE, "gtk-button-images", TRUE, nullptr);
        G_GNUC_END_IGNORE_DEPRECATIONS
    }
}

bool MyApp::OnInit()
{
    RunDesktopTweaks();

    SetAppName(_("Kelvane"));

    // Nothing may reach the screen through logging: until the activity log is open there is
    // nowhere to write, and the toolkit would otherwise fall back to message boxes.
    wxLog::EnableLogging(false);
    wxLog::SetComponentLevel("wx", wxLOG_FatalError);

    const SettingsStore settings = OpenSettingsStore(GetAppName(), "Orvanta");
    m_config = settings.store;
    wxConfigBase::Set(m_config);

    m_locale = nullptr;
    const int languageCode = InitDisplayLanguage();

    if (AnotherInstanceIsRunning()) {
        wxMessageBox(_("Kelvane is already running"), _("Warning"), wxOK | wxICON_EXCLAMATION,
                     nullptr);
        delete m_instanceChecker;
        m_instanceChecker = nullptr;
        delete m_locale;
        m_locale = nullptr;
        delete wxConfigBase::Set(nullptr);
        m_config = nullptr;
        return false;
    }

    wxInitAllImageHandlers();

    OpenActivityLog();

    wxLogMessage("Kelvane started");
    wxLogMessage("Initial GUI language = %s", language::EnglishDescription(languageCode));

    const wxString preferredReader = ReadPreferredReader(*m_config);
    if (preferredReader.empty())
        wxLogMessage("No Prefered Reader");
    else
        wxLogMessage("Prefered reader = \"%s\"", preferredReader);
    // The holder would otherwise find a changed language or reader gone at the next start
    // without a word.
    if (!settings.notKeptBecause.empty())
        wxLogMessage("Settings changed in this run will not be saved: %s", settings.notKeptBecause);

    CreateMainWindow(wxDefaultPosition);
    return true;
}

bool MyApp::AnotherInstanceIsRunning()
{
    const wxString lockName = GetAppName() + "-" + wxGetUserId();
    RemoveStaleInstanceLock(wxFileName(wxGetHomeDir(), lockName).GetFullPath());

    m_instanceChecker = new wxSingleInstanceChecker;
    // A checker that cannot be set up (an unreadable lock file and the like) does not stop
    // the program: it runs as if it were alone.
    if (!m_instanceChecker->Create(lockName))
        return false;
    return m_instanceChecker->IsAnotherRunning();
}

void MyApp::OpenActivityLog()
{
    const wxString logDirectory = wxStandardPaths::Get().GetUserDataDir() + "-data";
    m_logFileName = logDirectory + wxFILE_SEP_PATH + "KelvaneLogs.txt";

    if (!wxDirExists(logDirectory))
        wxMkdir(logDirectory, 0777);

    // A log that cannot be opened leaves logging off for the whole run, without a word.
    if (!m_logFile.Open(m_logFileName, "at"))
        return;

    delete wxLog::SetActiveTarget(new wxLogStderr(m_logFile.fp()));
    wxLog::EnableLogging(true);
    wxLog::SetComponentLevel("wx", wxLOG_Error);
    wxLog::SetTimestamp(wxEmptyString);
    wxLogMessage("%s", kLogBanner);
    wxLog::SetTimestamp(kLogTimestampFormat);
}

void MyApp::CreateMainWindow(const wxPoint& position)
{
    if (wxWindow* oldWindow = GetTopWindow()) {
        // Destruction waits for idle time: the caller may be a handler of the old window.
        SetTopWindow(nullptr);
        oldWindow->Destroy();
    }

    auto* frame = new MyKelvaneFrame(m_module, *this);
    frame->Move(position);
    frame->SetIcons(GetAppIcons());
    frame->DecorateWelcomeButtons();
    NameControlsForAssistiveTechnologies(*frame);
    LeaveDecorationOutOfTabOrder(*frame);
    const wxSize size(600, 600);
    frame->SetSizeHints(size, size);
    // The hints alone leave wxWidgets 3.2.2's frame at the size it was built with until it is
    // shown, and the window would be placed by that size, 40 pixels too low.
    frame->SetSize(size);
    frame->Layout();
    // Larger only where the content needs it; the holder cannot resize it either way.
    KeepContentInside(*frame, Resizing::Fixed);
    // A window rebuilt in another language stays where the holder had put the old one; only
    // the first window is placed in the middle of the display, or at its top where it is
    // taller than the display.
    if (position == wxDefaultPosition)
        PlaceOnItsDisplay(*frame);
    SetTopWindow(frame);
    frame->Show();
}

int MyApp::OnExit()
{
    // Before the last lines: the log says the program exited once the module is gone.
    m_module.Close();

    wxLogMessage("Kelvane exited");
    // The end banner is followed by an empty line. The log target ends a line itself only
    // when the message does not already end with one, hence two line breaks.
    wxLog::SetTimestamp(wxEmptyString);
    wxLogMessage("%s", kLogBanner + "\n\n");

    // Releasing the settings store writes the settings file. wxWidgets 3.2 would release it
    // only when the toolkit is torn down, after the application object is gone.
    const int result = wxApp::OnExit();
    delete wxConfigBase::Set(nullptr);
    m_config = nullptr;

    delete wxLog::SetActiveTarget(nullptr);
    m_logFile.Close();
    delete m_locale;
    m_locale = nullptr;
    delete m_instanceChecker;
    m_instanceChecker = nullptr;
    return result;
}

void MyApp::RebuildInStoredLanguage(const wxPoint& position)
{
    InitDisplayLanguage();
    CreateMainWindow(position);
}

int MyApp::InitDisplayLanguage()
{
    delete m_locale;
    m_locale = nullptr;

    int languageCode = 0;
    if (!m_config->Read("Languages/Selected", &languageCode)) {
        languageCode = language::StoredCodeForSystemLanguage(wxLocale::GetSystemLanguage());
        m_config->Write("Languages/Selected", languageCode);
    }

    // A wxLocale can be initialised only once, so the fallback gets an object of its own.
    m_locale = new wxLocale;
    if (!m_locale->Init(language::ToToolkitLanguage(languageCode), 0)) {
        delete m_locale;
        m_locale = new wxLocale;
        if (m_locale->Init(language::ToToolkitLanguage(language::kEnglishUS), 0)) {
            languageCode = language::kEnglishUS;
            m_config->Write("Languages/Selected", languageCode);
        }
    }

    m_locale->AddCatalogLookupPathPrefix(
        wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath() + wxFILE_SEP_PATH +
        "Languages");
    m_locale->AddCatalog("wx");
    m_locale->AddCatalog("kelvane");
    return languageCode;
}
