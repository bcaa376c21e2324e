#include "gui/MyKelvaneAboutDlg.h"

#include "app/Viewers.h"
#include "gui/AccessibleNames.h"

MyKelvaneAboutDlg::MyKelvaneAboutDlg(wxWindow* parent) : KelvaneAboutDlg(parent)
{
    NameControlsForAssistiveTechnologies(*this);
}

void MyKelvaneAboutDlg::HandleLinkAuthority(wxHyperlinkEvent&)
{
    OpenInBrowser(m_linkAuthority->GetURL());
}

void MyKelvaneAboutDlg::HandleLinkVersionHistory(wxHyperlinkEvent&)
{
    OpenWithDefaultApplication(VersionHistoryPath());
}
