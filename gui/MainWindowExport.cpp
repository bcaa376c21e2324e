// Saving a certificate shown on a page to a file the user names, as DER or BASE64.

#include <span>

#include <wx/filedlg.h>
#include <wx/log.h>

#include "cert/CertificateExport.h"
#include "cert/FileReplacement.h"
#include "gui/MyKelvaneFrame.h"

void MyKelvaneFrame::ExportCert(const wxMemoryBuffer& derBuffer, const wxString& kindWord)
{
    if (derBuffer.GetDataLen() == 0)
        return;

    // TRANSLATORS: %s is the translated kind word: authentication, signature or ciphering.
    const wxString title =
        wxString::Format(_("Please choose where to save the %s certificate"), kindWord);
    wxFileDialog dialog(
        this, title, wxEmptyString, wxEmptyString,
        _("DER binary certificate (*.cer)|*.cer|BASE-64 certificate (*.crt;*.pem)|*.crt;*.pem"),
        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    const wxString path = dialog.GetPath();
    if (path.empty())
        return;

    const CertificateEncoding encoding = EncodingForFileName(path);
    if (encoding == CertificateEncoding::Der)
        wxLogMessage("Exporting %s certificate in DER binary encoding to file \"%s\"", kindWord,
                     path);
    else
        wxLogMessage("Exporting %s certificate in BASE64 encoding to file \"%s\"", kindWord, path);

    const std::span<const unsigned char> der(static_cast<const unsigned char*>(derBuffer.GetData()),
                                             derBuffer.GetDataLen());
    const std::optional<std::string> content = CertificateFileContent(der, encoding);
    // A write that fails part-way is as much a failure as a file that cannot be opened, and
    // is reported in the same words.
    if (content && ReplaceFileContent(std::string(path.fn_str()), *content)) {
        wxLogMessage("Certificate exported successfully");
        return;
    }
    wxLogMessage("I/O error while writing certificate");
    // TRANSLATORS: %s is the translated kind word: authentication, signature or ciphering.
    ShowError(this, wxString::Format(_("Failed to write the %s certificate to the selected "
                                       "file.\nPlease check disk permissions"),
                                     kindWord));
}
