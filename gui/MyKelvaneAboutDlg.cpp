#include "gui/MyKelvaneAboutDlg.h"

#include "app/Viewers.h"

MyKelvaneAboutDlg::MyKelvaneAboutDlg(wxWindow* parent) : KelvaneAboutDlg(parent) {}

void MyKelvaneAboutDlg::HandleLinkAuthority(wxHyperlinkEvent&)
{
    OpenInBrowser(m_linkAuthority->GetURL());
}

void MyKelvaneAboutDlg::HandleLinkVersionHistory(wxHyperlinkEvent&)
{
    OpenWithDefaultApplication(VersionHistoryPath());
}
