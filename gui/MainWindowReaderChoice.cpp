// Choosing the reader that card discovery must use. The choice is kept in the settings for
// the next start and takes effect at the next discovery: choosing reads no card and lets none
// go. Only a connection that no longer stands is let go, before the readers are listed.

#include <vector>

#include <wx/config.h>
#include <wx/log.h>
#include <wx/utils.h>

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
        readerNames = m_card.ReaderNames();
    }

    MyReaderSelectionDlg dialog(this, m_card.PreferredReader(), readerNames);
    dialog.SetIcons(GetIcons());
    if (dialog.ShowModal() != wxID_OK)
        return;

    const wxString reader = dialog.GetSelectedReader();
    m_card.SetPreferredReader(reader);
    if (!reader.empty())
        wxLogMessage("New prefered reader = \"%s\"", reader);
    else
        wxLogMessage("No prefered reader selected");
    m_config->Write("PreferedReader", reader);
}
