#include "MainWindowAccess.h"

#include <gtest/gtest.h>

#include <wx/menu.h>

#include "card/Cryptoki.h"
#include "gui/MyKelvaneFrame.h"

wxNotebook* MainWindowTestAccess::MainNotebook() const
{
    return m_frame.m_notebookMain;
}

wxNotebook* MainWindowTestAccess::CertificateNotebook() const
{
    return m_frame.m_notebookCertificates;
}

wxPanel* MainWindowTestAccess::WelcomePage() const
{
    return m_frame.m_panelWelcome;
}

wxPanel* MainWindowTestAccess::CardInformationPage() const
{
    return m_frame.m_panelCardInfo;
}

wxButton* MainWindowTestAccess::ConnectButton() const
{
    return m_frame.m_buttonConnect;
}

wxButton* MainWindowTestAccess::HelpButton() const
{
    return m_frame.m_buttonHelp;
}

namespace {

CertificateKind KindOf(CertificatePage page)
{
    switch (page) {
    case CertificatePage::Authentication:
        return CertificateKind::Authentication;
    case CertificatePage::Signature:
        return CertificateKind::Signature;
    case CertificatePage::Ciphering:
        break;
    }
    return CertificateKind::Ciphering;
}

} // namespace

CertificatePageView MainWindowTestAccess::Page(CertificatePage page) const
{
    const auto controls = *m_frame.PageControls(KindOf(page));
    return {controls.page, controls.fields, controls.buttons};
}

wxString MainWindowTestAccess::StatusText() const
{
    return m_frame.m_statusBar->GetStatusText(0);
}

CK_SLOT_ID MainWindowTestAccess::ConnectedSlot() const
{
    return m_frame.m_connectedSlot;
}

void MainWindowTestAccess::SetConnectedSlot(CK_SLOT_ID slot)
{
    m_frame.m_connectedSlot = slot;
}

void MainWindowTestAccess::SetPreferredReader(const wxString& reader)
{
    m_frame.m_preferredReader = reader;
}

const wxMemoryBuffer& MainWindowTestAccess::CertificateBuffer(CertificatePage page) const
{
    return *m_frame.PageControls(KindOf(page))->certificate;
}

CK_FUNCTION_LIST_PTR MainWindowTestAccess::Module() const
{
    return m_frame.m_cryptokiRef ? m_frame.m_cryptokiRef->m_functionList : nullptr;
}

void MainWindowTestAccess::Click(wxButton* button)
{
    if (!button->IsThisEnabled() || !button->IsEnabled()) {
        ADD_FAILURE() << "the button \"" << button->GetLabel().utf8_string()
                      << "\" is disabled and cannot be clicked";
        return;
    }
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
}

void MainWindowTestAccess::ChooseMenu(int id)
{
    wxMenuItem* item = m_frame.GetMenuBar()->FindItem(id);
    if (!item || !item->IsEnabled()) {
        ADD_FAILURE() << "menu item " << id << " is missing or disabled";
        return;
    }
    wxCommandEvent choice(wxEVT_MENU, id);
    choice.SetEventObject(&m_frame);
    m_frame.ProcessWindowEvent(choice);
}

void MainWindowTestAccess::ChooseTab(int page)
{
    // Selecting a page sends the same page-changing event that a click on its tab sends,
    // and honours a veto in the same way.
    m_frame.m_notebookMain->SetSelection(page);
}
