#pragma once

#include <array>
#include <optional>
#include <vector>

#include <wx/buffer.h>
#include <wx/timer.h>

#include <p11-kit/pkcs11.h>

#include "card/CardConnector.h"
#include "card/CardReadingReport.h"
#include "card/PinKind.h"
#include "cert/CertificateRecord.h"
#include "cert/ValidityStatus.h"
#include "gui/KelvaneFrame.h"
#include "gui/ModalDialogsOpen.h"
#include "pin/PinOperations.h"

class wxConfigBase;
class MainWindowHost;
class Pkcs11Module;

// The main window: the certificates on show and the handlers that start every card,
// certificate and PIN operation. The connection to the card (card/CardConnector.h) makes the
// module calls and answers what happened; the certificate and PIN logic lives beside its
// subject (cert/, pin/). None of them knows the window: its operations (MainWindow*.cpp) turn
// their answers into boxes, log lines and pages.
class MyKelvaneFrame : public KelvaneFrame, private CardReadingReport
{
public:
    // The module is the application's, lent for the window's life, as is the host: the log's
    // path and the language switch.
    MyKelvaneFrame(Pkcs11Module& module, MainWindowHost& host);

    // Gives the Welcome page's buttons their picture, labels and hand cursor.
    void DecorateWelcomeButtons();

    // Back to the state of a new window: nothing shown, nothing to export, Welcome page.
    void ResetToNotConnected();

    // Modal message boxes; the message is shown as given, the caption is translated.
    static void ShowError(wxWindow* parent, const wxString& message);
    static void ShowWarning(wxWindow* parent, const wxString& message);
    static void ShowInformation(wxWindow* parent, const wxString& message);
    // The error box with Yes and No; true for Yes.
    static bool AskErrorQuestion(wxWindow* parent, const wxString& message);

    // Card access (card/).
    bool LoadPkcs11Module();
    bool InitializePkcs11Module();
    void ProcessCardReading();
    void ParseCardContent(CK_SLOT_ID slot);
    // Lets the user choose the reader that card discovery must use, and keeps the choice.
    void ChoosePreferredReader();

    // The watch (MainWindowWatch.cpp): with Settings > Follow the card reader on, the window
    // makes the module ready once it is shown and looks at the readers every so often.
    void StartFollowingTheCard();

    // Certificates (cert/).
    void ShowCertificate(CertificateKind kind, const wxString& firstName, const wxString& lastName,
                         const wxString& personalNumber, const wxString& authorityName,
                         const wxString& validFrom, const wxString& validTo,
                         const wxMemoryBuffer& derBytes);
    // Saves the certificate to a file the user chooses; the kind word names it in the texts.
    void ExportCert(const wxMemoryBuffer& derBuffer, const wxString& kindWord);
    // The certificate read whole, in a dialog over the window, under its page's title.
    void ShowCertificateDetails(const wxMemoryBuffer& derBuffer, const wxString& pageTitle);

    // Settings > Language: stores the code and rebuilds the window in that language.
    void SelectLanguage(int code);

    // PIN management (pin/). The reader's keypad is used where the token reports one, unless
    // the holder chose Settings > Type PINs on the computer.
    void HandleChangePin(bool isPin2);
    void HandleUnblockPin(bool isPin2);
    void HandleCheckPin(bool isPin2);

private:
    // What one certificate page is made of, and the DER bytes kept for its export.
    struct CertificatePageControls
    {
        wxPanel* page;
        // First name, last name, personal number, authority name, valid from, valid to.
        std::array<wxTextCtrl*, 6> fields;
        // Export, change PIN, unblock PIN, details, check PIN.
        std::array<wxButton*, 5> buttons;
        wxMemoryBuffer* certificate;
        // How long the certificate lasts; the state of the page's PIN.
        wxStaticText* validity;
        wxStaticText* pinState;
        // The PIN that guards the page's key.
        PinKind pin;
    };
    // The page of a certificate kind; nullopt for a value that names no kind.
    std::optional<CertificatePageControls> PageControls(CertificateKind kind);

    // What card reading tells on its way: boxes over this window, certificates on its pages.
    void ReportError(const wxString& message) override;
    void ReportWarning(const wxString& message) override;
    void ShowHolderCertificate(const CertificateRecord& record) override;

    // Lets go a connection whose card was removed or re-inserted, or whose reader is no
    // longer the preferred one, and sets the window back to not connected.
    void DropStaleConnection();
    // Tells the holder and the log why card discovery chose no card to read.
    void ReportNoCardChosen(const SlotChoice& choice);
    // Card discovery and reading as Connect does them, with the module ready. Asked by the
    // watch rather than the holder, it tells nothing when there is no card to read, and of
    // the reasons for reading none only the several cards in the readers.
    void ReadTheCardInTheReader(bool holderAsked);
    // The module's success logged, as its loading at the first card operation logs it.
    static void LogModuleLoaded(const wxString& modulePath);

    // One look of the watch, unless a dialog or box is open, a card operation is under way or
    // the window is going; what changed is then shown.
    void LookAtTheReaders();
    void ShowReaderChange(const CardConnector::ReaderChange& change);
    // Before a PIN dialog opens: the watch's look; false when the card shown is no longer the
    // one in the reader, which the window then shows instead.
    bool CardShownIsStillInTheReader();
    void StopFollowingTheCard();
    void HandleWatchTimer(wxTimerEvent& event);

    // Brings the Welcome page back after a refused change of page, if GTK still shows
    // another; the tabs keep the keyboard focus if they had it.
    void KeepWelcomePage();

    void HandleNotebookPageChanging(wxNotebookEvent& event) override;
    void HandleButtonConnect(wxCommandEvent& event) override;
    void HandleButtonHelp(wxCommandEvent& event) override;
    void HandleButtonExportAuthentication(wxCommandEvent& event) override;
    void HandleButtonDetailsAuthentication(wxCommandEvent& event) override;
    void HandleButtonChangePin1(wxCommandEvent& event) override;
    void HandleButtonUnblockPin1(wxCommandEvent& event) override;
    void HandleButtonCheckPin1(wxCommandEvent& event) override;
    void HandleButtonExportSignature(wxCommandEvent& event) override;
    void HandleButtonDetailsSignature(wxCommandEvent& event) override;
    void HandleButtonChangePin2(wxCommandEvent& event) override;
    void HandleButtonUnblockPin2(wxCommandEvent& event) override;
    void HandleButtonCheckPin2(wxCommandEvent& event) override;
    void HandleButtonExportCiphering(wxCommandEvent& event) override;
    void HandleButtonDetailsCiphering(wxCommandEvent& event) override;
    void HandleMenuCardReader(wxCommandEvent& event) override;
    void HandleMenuEnglish(wxCommandEvent& event) override;
    void HandleMenuLatvian(wxCommandEvent& event) override;
    void HandleMenuTypePinsOnComputer(wxCommandEvent& event) override;
    void HandleMenuFollowCardReader(wxCommandEvent& event) override;
    void HandleMenuExit(wxCommandEvent& event) override;
    void HandleMenuHelpContents(wxCommandEvent& event) override;
    void HandleMenuLogs(wxCommandEvent& event) override;
    void HandleMenuAbout(wxCommandEvent& event) override;
    void HandleMenuDiagnostics(wxCommandEvent& event) override;

    // The validity line of a certificate's page; kept for the log lines of the connect.
    void ShowValidity(const CertificateRecord& record);
    // After a connect: one log line for each certificate read that has expired or ends soon.
    void LogEndingCertificates();
    // Where the PIN operations may take the secrets, as the holder chose in the settings.
    KeypadUse ChosenKeypadUse() const;
    // A PIN change, unblock or check from its button: the operation over the window, then the
    // PIN's tries read again.
    void RunPinOperation(PinOperationKind operation, PinKind pin);
    // The PIN lines of the pages, from the token flags the connection holds.
    void ShowPinStates();
    // Reads the token of the PIN's application once more, after a PIN operation, and shows
    // what it says; a token that cannot tell leaves the lines empty rather than stale.
    void RefreshPinState(PinKind kind, bool pinSlotOnCardReader);
    // Help > Diagnostics: the report of the program, the module and the cards, in a dialog.
    void ShowDiagnostics();

    MainWindowHost& m_host;
    wxConfigBase* m_config;
    CardConnector m_card;
    // What each page shows, for its export: the bytes exactly as the card gave them.
    wxMemoryBuffer m_authenticationCertificate;
    wxMemoryBuffer m_signatureCertificate;
    wxMemoryBuffer m_cipheringCertificate;
    // The certificates the card reading in progress has shown, with how long they last.
    std::vector<std::pair<CertificateKind, ValidityStatus>> m_validityOfReading;

    // Whether the module was loaded and initialised, so that the watch may call it.
    bool m_moduleReady = false;
    // Whether the window follows the card; the watch's clock, and what pauses it: the dialogs open,
    // a card operation under way.
    bool m_following = false;
    wxTimer m_watchTimer;
    ModalDialogsOpen m_dialogsOpen;
    int m_cardOperationsUnderWay = 0;

    friend class MainWindowTestAccess;
};
