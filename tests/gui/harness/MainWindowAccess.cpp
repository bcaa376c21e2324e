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

CertificatePageView MainWindowTestAccess::Page(CertificatePage page) const
{
    const MyKelvaneFrame& f = m_frame;
    switch (page) {
    case CertificatePage::Authentication:
        return {f.m_panelAuth,
                {f.m_textAuthFirstName, f.m_textAuthLastName, f.m_textAuthPersonalNumber,
                 f.m_textAuthAuthority, f.m_textAuthValidFrom, f.m_textAuthValidTo},
                {f.m_buttonAuthExport, f.m_buttonAuthChangePin, f.m_buttonAuthUnblockPin}};
    case CertificatePage::Signature:
        return {f.m_panelSign,
                {f.m_textSignFirstName, f.m_textSignLastName, f.m_textSignPersonalNumber,
                 f.m_textSignAuthority, f.m_textSignValidFrom, f.m_textSignValidTo},
                {f.m_buttonSignExport, f.m_buttonSignChangePin, f.m_buttonSignUnblockPin}};
    case CertificatePage::Ciphering:
        break;
    }
    return {f.m_panelCipher,
            {f.m_textCipherFirstName, f.m_textCipherLastName, f.m_textCipherPersonalNumber,
             f.m_textCipherAuthority, f.m_textCipherValidFrom, f.m_textCipherValidTo},
            {f.m_buttonCipherExport, f.m_buttonCipherChangePin, f.m_buttonCipherUnblockPin}};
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

const wxMemoryBuffer& MainWindowTestAccess::CertificateBuffer(CertificatePage page) const
{
    switch (page) {
    case CertificatePage::Authentication:
        return m_frame.m_authenticationCertificate;
    case CertificatePage::Signature:
        return m_frame.m_signatureCertificate;
    case CertificatePage::Ciphering:
        break;
    }
    return m_frame.m_cipheringCertificate;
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
