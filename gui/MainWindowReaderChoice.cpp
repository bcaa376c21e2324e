// Choosing the reader that card discovery must use. The choice is kept in the settings for
// the next start and takes effect at the next discovery: nothing is read or disconnected here.

#include <vector>

#include <wx/config.h>
#include <wx/log.h>
#include <wx/utils.h>

#include "card/Pkcs11Module.h"
#include "card/ReaderList.h"
#include "gui/MyKelvaneFrame.h"
#include "gui/MyReaderSelectionDlg.h"

void MyKelvaneFrame::ChoosePreferredReader()
{
    if (!InitializePkcs11Module())
        return;

    std::vector<wxString> readerNames;
    {
        wxBusyCursor busy;
        // A card that has gone, or sits elsewhere than in the preferred reader, stops showing
        // before the user chooses.
        DropStaleConnection();
        readerNames = ListReaderNames(m_module.Functions());
    }

    MyReaderSelectionDlg dialog(this, m_preferredReader, readerNames);
    dialog.SetIcons(GetIcons());
    if (dialog.ShowModal() != wxID_OK)
        return;

    m_preferredReader = dialog.GetSelectedReader();
    if (!m_preferredReader.empty())
        wxLogMessage("New prefered reader = \"%s\"", m_preferredReader);
    else
        wxLogMessage("No prefered reader selected");
    m_config->Write("PreferedReader", m_preferredReader);
}
