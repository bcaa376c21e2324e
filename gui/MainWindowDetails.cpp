// A certificate shown on a page, read whole in the details dialog.

#include "cert/CertificateDetails.h"
#include "cert/CertificateDetailsText.h"
#include "gui/MyCertificateDetailsDlg.h"
#include "gui/MyKelvaneFrame.h"

void MyKelvaneFrame::ShowCertificateDetails(const wxMemoryBuffer& derBuffer,
                                            const wxString& pageTitle)
{
    const wxString text =
        CertificateDetailsText(ReadCertificateDetails(derBuffer.GetData(), derBuffer.GetDataLen()));
    MyCertificateDetailsDlg dialog(this, pageTitle, text);
    dialog.ShowModal();
}
