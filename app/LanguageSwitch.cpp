// Settings > Language: the choice is stored, the locale rebuilt, and the main window built
// anew so that every text of it is looked up again in the new catalogs.

#include <wx/config.h>
#include <wx/log.h>

#include "app/LanguageCodes.h"
#include "app/MyApp.h"
#include "gui/MyKelvaneFrame.h"

void MyKelvaneFrame::SelectLanguage(int code)
{
    long selected = language::kEnglishUS;
    m_config->Read("Languages/Selected", &selected);
    if (code == selected)
        return;

    wxLogMessage("New GUI language = %s", language::EnglishDescription(code));
    const wxPoint position = GetPosition();
    m_config->Write("Languages/Selected", code);
    MyApp& app = wxGetApp();
    app.InitDisplayLanguage();
    // This window is destroyed once the toolkit is idle, after this handler has returned.
    app.CreateMainWindow(position);
}
