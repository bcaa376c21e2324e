#pragma once

#include <wx/app.h>
#include <wx/ffile.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include "card/Pkcs11Module.h"
#include "gui/MainWindowHost.h"

class wxFileConfig;
class wxLocale;
class wxSingleInstanceChecker;

// The application object: start-up, shut-down and the objects that live for the whole run
// (settings, display language, activity log, the middleware module and the single-instance
// guard). The main window is rebuilt when the display language changes; all of these
// survive that.
class MyApp : public wxApp, private MainWindowHost
{
public:
    MyApp();
    ~MyApp() override;

    bool OnInit() override;
    int OnExit() override;

    // Builds the locale for the stored display language (choosing one on the first start)
    // and returns the language code in effect.
    int InitDisplayLanguage();

    // Replaces the main window by a new one, not connected, at the given screen position.
    void CreateMainWindow(const wxPoint& position);

    // The function-list wrapper of the loaded module, or null before the first card use.
    const CCryptoki* GetCryptoki() const { return m_module.Cryptoki(); }

    // Whether the middleware's module is loaded right now.
    bool IsModuleLoaded() const { return m_module.IsLoaded(); }

    // Full path of the activity log file.
    const wxString& GetLogFileName() const { return m_logFileName; }

private:
    // What every main window is handed.
    wxString ActivityLogPath() const override { return m_logFileName; }
    void RebuildInStoredLanguage(const wxPoint& position) override;

    void RunDesktopTweaks();
    bool AnotherInstanceIsRunning();
    void OpenActivityLog();

    // Registered as the toolkit's global configuration object, which deletes it at exit.
    wxFileConfig* m_config = nullptr;
    wxLocale* m_locale = nullptr;
    wxString m_logFileName;
    wxFFile m_logFile;
    // The middleware's module, lent to every main window and the pinpad worker.
    Pkcs11Module m_module;
    wxSingleInstanceChecker* m_instanceChecker = nullptr;
};

wxDECLARE_APP(MyApp);
