/*
 * Sets up the main window and turns its events into card, certificate and PIN operations. Leaving
 * the Welcome page or pressing Connect runs ProcessCardReading, and m_card.Connected() then
 * decides whether the holder may go on to the certificate pages. PageControls ties a certificate
 * kind to the controls, buffer and PIN of its page, and ResetToNotConnected goes through those
 * pages to empty the window. The export and details handlers pass on the same three buffers, so
 * they work with whatever the last reading or reset left there.
 */
#include "gui/MyKelvaneFrame.h"

#include <wx/config.h>
#include <wx/log.h>

#include "app/LanguageCodes.h"
#include "app/SettingsStore.h"
#include "app/Viewers.h"
#include "card/PreferredReaderSetting.h"
#include "gui/AccessibleNames.h"
#include "gui/MainWindowHost.h"
#include "gui/MessageBoxes.h"
#include "gui/MyKelvaneAboutDlg.h"
#include "gui/StatusLine.h"
#include "gui/images/Images.h"

namespace {
// A starting capacity, not a limit: wxMemoryBuffer grows when more is appended.
constexpr std::size_t kCertificateBufferSize = 1024;
}

// Members are initialised in the order the header declares them, so m_config must stay ahead of
// m_card, whose preferred reader is read through it. The hook for closed dialogs only queues
// LookAtTheReaders: the look runs from the event loop, not inside the closing dialog's Exit.
MyKelvaneFrame::MyKelvaneFrame(Pkcs11Module& module, MainWindowHost& host)
    : KelvaneFrame(nullptr, wxID_ANY, _("Orvanta Kelvane"), wxDefaultPosition, wxSize(600, 520),
                   wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX | wxTAB_TRAVERSAL |
                       wxCLIP_CHILDREN),
      m_host(host), m_config(wxConfigBase::Get()), m_card(module, ReadPreferredReader(*m_config)),
      m_authenticationCertificate(kCertificateBufferSize),
      m_signatureCertificate(kCertificateBufferSize),
      m_cipheringCertificate(kCertificateBufferSize), m_watchTimer(this),
      m_dialogsOpen([this] { CallAfter(&MyKelvaneFrame::LookAtTheReaders); })
{
    m_statusBar->SetStatusText(_("Not connected"), 0);
    m_menuSettings->Check(ID_MENU_TYPE_PINS_ON_COMPUTER, ReadTypePinsOnComputer(*m_config));
    m_menuSettings->Check(ID_MENU_FOLLOW_CARD_READER, ReadFollowCardReader(*m_config));
    Bind(wxEVT_TIMER, &MyKelvaneFrame::HandleWatchTimer, this, m_watchTimer.GetId());
    // Once the window is on the screen: whoever builds it shows it right after.
    CallAfter(&MyKelvaneFrame::StartFollowingTheCard);

    // Read returns false when no language was stored, and the banner from the base window then
    // stays. The Latvian picture may differ in size, so the panel and the window are laid out
    // again.
    long languageCode = 0;
    if (m_config->Read("Languages/Selected", &languageCode) && languageCode == language::kLatvian) {
        m_bitmapWelcome->SetBitmap(GetWelcomeBannerLatvianBundle());
        m_panelWelcome->Layout();
        m_panelWelcome->GetSizer()->Fit(m_panelWelcome);
        Layout();
    }
    // The banner greets the holder in words drawn into it; a screen reader says the same.
    DescribePicture(*m_bitmapWelcome,
                    _("Welcome to Kelvane, your eID card, its certificates and PINs"));
}

void MyKelvaneFrame::DecorateWelcomeButtons()
{
    for (wxButton* button : {m_buttonConnect, m_buttonHelp}) {
        button->SetBitmap(GetWelcomeButtonBundle(), wxLEFT);
        button->SetCursor(wxCursor(wxCURSOR_HAND));
    }
    // The labels are set again after the picture, which replaces what GTK shows.
    m_buttonConnect->SetLabel(_("Connect to a card reader"));
    // The trailing spaces belong to the string _() looks up; with a different number of them a
    // catalogue entry for this label would no longer match.
    m_buttonHelp->SetLabel(_("Help                                 "));
}

// Empties only the window: m_card is not touched, so Connected() answers as it did before. A
// caller that means to end the connection has to do that itself.
void MyKelvaneFrame::ResetToNotConnected()
{
    m_statusBar->SetStatusText(_("Not connected"), 0);

    // The pages in the order the notebook shows them.
    const CertificateKind kinds[] = {CertificateKind::Authentication, CertificateKind::Signature,
                                     CertificateKind::Ciphering};

    // Only the lengths go: a page shown again later reuses the storage.
    for (CertificateKind kind : kinds)
        PageControls(kind)->certificate->SetDataLen(0);

    m_panelCardInfo->Enable(false);
    m_notebookCertificates->Enable(false);

    // PageControls is dereferenced unchecked because each kind in the list has a case there; a
    // kind added to the list needs its case too.
    for (CertificateKind kind : kinds) {
        const CertificatePageControls page = *PageControls(kind);
        for (wxTextCtrl* field : page.fields)
            field->ChangeValue(wxEmptyString);
        for (wxButton* button : page.buttons)
            button->Enable(false);
        for (wxStaticText* line : {page.validity, page.pinState})
            ShowStatusLine(*line, wxEmptyString, false);
        page.page->Enable(false);
    }

    // Inside a refused change of page the Welcome page is still the one shown; selecting it
    // again would move the focus onto its first button, away from the tabs the holder is on.
    if (m_notebookMain->GetSelection() != 0)
        m_notebookMain->SetSelection(0);
}

// The struct is returned by value but holds pointers, so a write through a copy reaches the
// window's own controls and buffer.
std::optional<MyKelvaneFrame::CertificatePageControls>
MyKelvaneFrame::PageControls(CertificateKind kind)
{
    switch (kind) {
    case CertificateKind::Authentication:
        return CertificatePageControls{
            m_panelAuth,
            {m_textAuthFirstName, m_textAuthLastName, m_textAuthPersonalNumber, m_textAuthAuthority,
             m_textAuthValidFrom, m_textAuthValidTo},
            {m_buttonAuthExport, m_buttonAuthChangePin, m_buttonAuthUnblockPin, m_buttonAuthDetails,
             m_buttonAuthCheckPin},
            &m_authenticationCertificate,
            m_labelAuthValidity,
            m_labelAuthPinState,
            PinKind::Pin1};
    case CertificateKind::Signature:
        return CertificatePageControls{
            m_panelSign,
            {m_textSignFirstName, m_textSignLastName, m_textSignPersonalNumber, m_textSignAuthority,
             m_textSignValidFrom, m_textSignValidTo},
            {m_buttonSignExport, m_buttonSignChangePin, m_buttonSignUnblockPin, m_buttonSignDetails,
             m_buttonSignCheckPin},
            &m_signatureCertificate,
            m_labelSignValidity,
            m_labelSignPinState,
            PinKind::Pin2};
    // The same PIN as on the authentication page: whatever happens to PIN1 concerns both pages.
    case CertificateKind::Ciphering:
        return CertificatePageControls{
            m_panelCipher,
            {m_textCipherFirstName, m_textCipherLastName, m_textCipherPersonalNumber,
             m_textCipherAuthority, m_textCipherValidFrom, m_textCipherValidTo},
            {m_buttonCipherExport, m_buttonCipherChangePin, m_buttonCipherUnblockPin,
             m_buttonCipherDetails, m_buttonCipherCheckPin},
            &m_cipheringCertificate,
            m_labelCipherValidity,
            m_labelCipherPinState,
            PinKind::Pin1};
    }
    // Reached only by a value outside the three cases, such as a cast integer. Without a default
    // label, the compiler can warn about a kind that has no case.
    return std::nullopt;
}

void MyKelvaneFrame::ShowError(wxWindow* parent, const wxString& message)
{
    ShowErrorBox(parent, message);
}

void MyKelvaneFrame::ShowWarning(wxWindow* parent, const wxString& message)
{
    ShowWarningBox(parent, message);
}

void MyKelvaneFrame::ShowInformation(wxWindow* parent, const wxString& message)
{
    ShowInformationBox(parent, message);
}

bool MyKelvaneFrame::AskErrorQuestion(wxWindow* parent, const wxString& message)
{
    return AskErrorQuestionBox(parent, message);
}

// Only a move away from page 0 reads the card. With no card, a click on the second tab gives old
// selection 0, a reading, a veto and a queued KeepWelcomePage. Moves from any other page,
// including the reset's return to page 0, pass straight through.
void MyKelvaneFrame::HandleNotebookPageChanging(wxNotebookEvent& event)
{
    if (event.GetOldSelection() == 0) {
        ProcessCardReading();
        if (!m_card.Connected()) {
            event.Veto();
            // GTK turns to the page asked for once this handler returns, and wx turns back
            // only at the notebook's next event. A click brings one at once; an arrow key on
            // the tabs may not, which would leave the holder on an empty page.
            CallAfter(&MyKelvaneFrame::KeepWelcomePage);
            return;
        }
    }
    event.Skip();
}

// Runs later from the event loop, when a card may have been connected or the notebook may already
// be back on page 0, so both are checked first.
void MyKelvaneFrame::KeepWelcomePage()
{
    if (m_card.Connected() || m_notebookMain->GetSelection() == 0)
        return;
    // The focus is looked up before the page changes, since the change can move it.
    // ChangeSelection sends no page events, so HandleNotebookPageChanging is not entered again.
    const bool onTheTabs = FindFocus() == m_notebookMain;
    m_notebookMain->ChangeSelection(0);
    if (onTheTabs)
        m_notebookMain->SetFocus();
}

// SetSelection does send page events: if page 0 is still showing, HandleNotebookPageChanging calls
// ProcessCardReading once more and can still refuse the move.
void MyKelvaneFrame::HandleButtonConnect(wxCommandEvent&)
{
    ProcessCardReading();
    if (m_card.Connected())
        m_notebookMain->SetSelection(1);
}

void MyKelvaneFrame::HandleButtonHelp(wxCommandEvent&)
{
    OpenInBrowser(HelpPagePath(*m_config));
}

void MyKelvaneFrame::HandleButtonExportAuthentication(wxCommandEvent&)
{
    ExportCert(m_authenticationCertificate, _("authentication"));
}

void MyKelvaneFrame::HandleButtonDetailsAuthentication(wxCommandEvent&)
{
    ShowCertificateDetails(m_authenticationCertificate, _("Authentication Certificate"));
}

void MyKelvaneFrame::HandleButtonChangePin1(wxCommandEvent&)
{
    // False stands for PIN1 and true for PIN2 in all the change, unblock and check handlers.
    HandleChangePin(false);
}

void MyKelvaneFrame::HandleButtonUnblockPin1(wxCommandEvent&)
{
    HandleUnblockPin(false);
}

void MyKelvaneFrame::HandleButtonCheckPin1(wxCommandEvent&)
{
    HandleCheckPin(false);
}

void MyKelvaneFrame::HandleButtonExportSignature(wxCommandEvent&)
{
    ExportCert(m_signatureCertificate, _("signature"));
}

void MyKelvaneFrame::HandleButtonDetailsSignature(wxCommandEvent&)
{
    ShowCertificateDetails(m_signatureCertificate, _("Signature Certificate"));
}

void MyKelvaneFrame::HandleButtonChangePin2(wxCommandEvent&)
{
    HandleChangePin(true);
}

void MyKelvaneFrame::HandleButtonUnblockPin2(wxCommandEvent&)
{
    HandleUnblockPin(true);
}

void MyKelvaneFrame::HandleButtonCheckPin2(wxCommandEvent&)
{
    HandleCheckPin(true);
}

void MyKelvaneFrame::HandleButtonExportCiphering(wxCommandEvent&)
{
    ExportCert(m_cipheringCertificate, _("ciphering"));
}

void MyKelvaneFrame::HandleButtonDetailsCiphering(wxCommandEvent&)
{
    ShowCertificateDetails(m_cipheringCertificate, _("Ciphering Certificate"));
}

void MyKelvaneFrame::HandleMenuCardReader(wxCommandEvent&)
{
    ChoosePreferredReader();
}

void MyKelvaneFrame::HandleMenuEnglish(wxCommandEvent&)
{
    SelectLanguage(language::kEnglishUS);
}

void MyKelvaneFrame::HandleMenuLatvian(wxCommandEvent&)
{
    SelectLanguage(language::kLatvian);
}

void MyKelvaneFrame::HandleMenuTypePinsOnComputer(wxCommandEvent&)
{
    // GTK has turned the check item over before the event: it shows what the holder chose.
    const bool on = m_menuSettings->IsChecked(ID_MENU_TYPE_PINS_ON_COMPUTER);
    WriteTypePinsOnComputer(*m_config, on);
    // Neither the text nor the on/off word goes through _(), so the log line reads the same in
    // every language.
    wxLogMessage("Type PINs on the computer = %s", on ? "on" : "off");
}

void MyKelvaneFrame::HandleMenuExit(wxCommandEvent&)
{
    // True forces the close: a close handler cannot veto it.
    Close(true);
}

void MyKelvaneFrame::HandleMenuHelpContents(wxCommandEvent& event)
{
    // HandleButtonHelp ignores its event, so the menu's event can be passed on as it is.
    HandleButtonHelp(event);
}

void MyKelvaneFrame::HandleMenuLogs(wxCommandEvent&)
{
    OpenWithDefaultApplication(m_host.ActivityLogPath());
}

void MyKelvaneFrame::HandleMenuAbout(wxCommandEvent&)
{
    // The temporary lives until ShowModal returns. Meanwhile ModalDialogsOpen::Any() is true, and
    // closing the dialog queues a look at the readers through m_dialogsOpen.
    MyKelvaneAboutDlg(this).ShowModal();
}

void MyKelvaneFrame::HandleMenuDiagnostics(wxCommandEvent&)
{
    ShowDiagnostics();
}
