#include "gui/MyKelvaneFrame.h"

bool MyKelvaneFrame::ParseCertificates(CK_SESSION_HANDLE, const std::vector<CK_OBJECT_HANDLE>&)
{
    return false;
}

void MyKelvaneFrame::ShowCertificate(CertificateKind, const wxString&, const wxString&,
                                     const wxString&, const wxString&, const wxString&,
                                     const wxString&, const wxMemoryBuffer&)
{
}
