/*
 * Shows a report and gives it out from the string kept in m_report, not from the text control.
 * Copy tells the holder when the clipboard cannot be opened, Save when the file cannot be written;
 * a cancelled Save ends silently.
 */
#include "gui/MyDiagnosticsDlg.h"

#include <string>

#include <wx/clipbrd.h>
#include <wx/filedlg.h>

#include "cert/FileReplacement.h"
#include "gui/AccessibleNames.h"
#include "gui/MessageBoxes.h"

MyDiagnosticsDlg::MyDiagnosticsDlg(wxWindow* parent, const wxString& report)
    : DiagnosticsDlg(parent), m_report(report)
{
    m_textReport->ChangeValue(report);
    NameControlsForAssistiveTechnologies(*this);
    m_buttonClose->SetDefault();
    m_textReport->SetFocus();
}

void MyDiagnosticsDlg::OnCopyClicked(wxCommandEvent&)
{
    // The locker holds the clipboard open until the handler ends, on the early return as well.
    wxClipboardLocker clipboard;
    if (!clipboard) {
        ShowErrorBox(this, _("The report could not be put on the clipboard."));
        return;
    }
    // The clipboard takes ownership of the data object, so it must not be deleted here.
    wxTheClipboard->SetData(new wxTextDataObject(m_report));
    // The text stays on the clipboard after Kelvane has closed.
    wxTheClipboard->Flush();
}

void MyDiagnosticsDlg::OnSaveClicked(wxCommandEvent&)
{
    wxFileDialog dialog(this, _("Please choose where to save the report"), wxEmptyString,
                        "kelvane-diagnostics.txt", _("Text file (*.txt)|*.txt"),
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK || dialog.GetPath().empty())
        return;
    const wxString path = dialog.GetPath();
    // The content is UTF-8 whatever the locale, while the path goes through fn_str in the encoding
    // used for file names.
    const wxScopedCharBuffer bytes = m_report.utf8_str();
    if (ReplaceFileContent(std::string(path.fn_str()), std::string(bytes.data(), bytes.length())))
        return;
    ShowErrorBox(this, wxString::Format(_("The report could not be written to \"%s\".\nPlease "
                                          "check disk permissions"),
                                        path));
}
