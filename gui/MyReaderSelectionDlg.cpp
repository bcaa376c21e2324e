#include "gui/MyReaderSelectionDlg.h"

#include "gui/AccessibleNames.h"
#include "gui/DialogRole.h"
#include "gui/FitToContent.h"
#include "gui/KeyboardStops.h"
#include "gui/images/Images.h"

namespace {

// The dialog keeps this size where one line of choice fits in it.
const wxSize kFixedSize(450, 120);

} // namespace

MyReaderSelectionDlg::MyReaderSelectionDlg(wxWindow* parent, const wxString& currentReader,
                                           const std::vector<wxString>& readerNames)
    : ReaderSelectionDlg(parent, wxID_ANY, _("Please choose your prefered reader to use"),
                         wxDefaultPosition, kFixedSize, wxDEFAULT_DIALOG_STYLE)
{
    m_comboReader->Append(_("{No Prefered Reader}"));
    for (const wxString& name : readerNames)
        m_comboReader->Append(name);

    // The entry of the current choice (the last one, should several carry its name); the
    // first entry when that reader is not attached.
    int selection = 0;
    for (unsigned int entry = 0; entry < m_comboReader->GetCount(); ++entry) {
        if (m_comboReader->GetString(entry) == currentReader)
            selection = static_cast<int>(entry);
    }
    m_comboReader->SetSelection(selection);

    // Return confirms the choice in the list, as OK does.
    m_buttonOk->SetDefault();
    m_buttonOk->SetBitmap(GetOkButtonBundle(), wxLEFT);
    m_buttonCancel->SetBitmap(GetCancelButtonBundle(), wxLEFT);

    SetSizeHints(kFixedSize, kFixedSize);
    Layout();
    KeepContentInside(*this, Resizing::Fixed);
    AnnounceAsDialog(*this);
    NameControlsForAssistiveTechnologies(*this);
    LeaveDecorationOutOfTabOrder(*this);
}

void MyReaderSelectionDlg::OnOkClicked(wxCommandEvent& event)
{
    // The first entry stands for no preferred reader at all.
    const int selection = m_comboReader->GetSelection();
    m_selectedReader = selection > 0 ? m_comboReader->GetString(selection) : wxString();
    // The dialog's own OK processing ends it with wxID_OK.
    event.Skip();
}
