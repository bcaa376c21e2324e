#include "gui/MyKelvaneAboutDlg.h"

#include "app/Viewers.h"
#include "gui/AccessibleNames.h"
#include "gui/KeyboardStops.h"

MyKelvaneAboutDlg::MyKelvaneAboutDlg(wxWindow* parent) : KelvaneAboutDlg(parent)
{
    DescribePicture(*m_bitmapEmblem, _("Kelvane emblem"));
    // The developers' logo is all the "Developers" section holds: it names them.
    for (wxWindow* child : m_paneDevelopers->GetPane()->GetChildren()) {
        if (auto* logo = dynamic_cast<wxStaticBitmap*>(child))
            DescribePicture(*logo, _("Logo of the Kelvane developers"));
    }
    NameControlsForAssistiveTechnologies(*this);
    LeaveDecorationOutOfTabOrder(*this);
    // The dialog opens on OK: Return closes it, as Escape does, instead of following a link.
    m_buttonOk->SetDefault();
    m_buttonOk->SetFocus();
}

void MyKelvaneAboutDlg::HandleLinkAuthority(wxHyperlinkEvent&)
{
    OpenInBrowser(m_linkAuthority->GetURL());
}

void MyKelvaneAboutDlg::HandleLinkVersionHistory(wxHyperlinkEvent&)
{
    OpenWithDefaultApplication(VersionHistoryPath());
}
