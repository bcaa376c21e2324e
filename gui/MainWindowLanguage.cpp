// Settings > Language: the choice is stored and the window built anew, so that every text of
// it is looked up again in the new language's catalogs.

#include <wx/config.h>
#include <wx/log.h>

#include "app/LanguageCodes.h"
#include "gui/MainWindowHost.h"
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
    m_host.RebuildInStoredLanguage(position);
}
