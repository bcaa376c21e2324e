#include "gui/MessageBoxes.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>

void ShowErrorBox(wxWindow* parent, const wxString& message)
{
    wxMessageBox(message, _("Error"), wxOK | wxICON_ERROR, parent);
}

void ShowWarningBox(wxWindow* parent, const wxString& message)
{
    wxMessageBox(message, _("Warning"), wxOK | wxICON_EXCLAMATION, parent);
}

void ShowInformationBox(wxWindow* parent, const wxString& message)
{
    wxMessageBox(message, _("Information"), wxOK | wxICON_INFORMATION, parent);
}

bool AskErrorQuestionBox(wxWindow* parent, const wxString& message)
{
    return wxMessageBox(message, _("Error"), wxYES_NO | wxICON_ERROR, parent) == wxYES;
}
