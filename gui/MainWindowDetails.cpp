// A certificate shown on a page, read whole in the details dialog.

#include "cert/CertificateDetails.h"
#include "cert/CertificateDetailsText.h"
#include "gui/CardOperationUnderWay.h"
#include "gui/MyCertificateDetailsDlg.h"
#include "gui/MyKelvaneFrame.h"
#include "gui/StatusCheckTimeLimit.h"

void MyKelvaneFrame::ShowCertificateDetails(const wxMemoryBuffer& derBuffer,
                                            const wxString& pageTitle)
{
    const wxString text =
        CertificateDetailsText(ReadCertificateDetails(derBuffer.GetData(), derBuffer.GetDataLen()));
    MyCertificateDetailsDlg dialog(this, pageTitle, text);
    // The card is asked for its CA certificates only when the holder asks for a check, as a
    // card operation of the window's own, so that the watch keeps out of the way.
    dialog.OfferStatusCheck({derBuffer,
                             [this] {
                                 CardOperationUnderWay underWay(m_cardOperationsUnderWay);
                                 return m_card.CaCertificates();
                             },
                             StatusCheckTimeLimit(*m_config)});
    dialog.ShowModal();
}
