#pragma once

// The main window's layout and event wiring, kept apart from the code that acts on the
// events (MyKelvaneFrame). Every handler here only lets the event's default processing go on.

#include <optional>
#include <vector>

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

enum KelvaneMenuId
{
    ID_MENU_CARD_READER = 1000,
    ID_MENU_ENGLISH = 1001,
    ID_MENU_LATVIAN = 1002,
    ID_MENU_HELP_CONTENTS = 1003,
    ID_MENU_LOGS = 1004,
    ID_MENU_DIAGNOSTICS = 1005,
    ID_MENU_TYPE_PINS_ON_COMPUTER = 1006,
    ID_MENU_FOLLOW_CARD_READER = 1007,
};

// The theme's colours that the certificate pages are drawn in, the same for every page. A text
// colour is set only where the theme's own would not read on its background.
struct CertificatePageColours
{
    wxColour headingBand;
    std::optional<wxColour> headingText;
    std::optional<wxColour> fieldText;
};

class KelvaneFrame : public wxFrame
{
public:
    // The default size repeats the 600 by 520 that the constructor sets as both smallest and
    // largest size; change them together.
    KelvaneFrame(wxWindow* parent, wxWindowID id = wxID_ANY,
                 const wxString& title = _("Orvanta Kelvane"),
                 const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(600, 520),
                 long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX |
                              wxTAB_TRAVERSAL | wxCLIP_CHILDREN);
    ~KelvaneFrame() override;

protected:
    wxNotebook* m_notebookMain;
    wxPanel* m_panelWelcome;
    wxStaticBitmap* m_bitmapWelcome;
    wxButton* m_buttonConnect;
    wxButton* m_buttonHelp;
    // Starts disabled, as do the certificate notebook, its three pages and their buttons.
    // wxWidgets counts a control as enabled only if its ancestors are, so each of these levels has
    // to be enabled.
    wxPanel* m_panelCardInfo;
    wxPanel* m_panelCertificates;
    wxNotebook* m_notebookCertificates;

    wxPanel* m_panelAuth;
    wxTextCtrl* m_textAuthFirstName;
    wxTextCtrl* m_textAuthLastName;
    wxTextCtrl* m_textAuthPersonalNumber;
    wxTextCtrl* m_textAuthAuthority;
    wxTextCtrl* m_textAuthValidFrom;
    wxTextCtrl* m_textAuthValidTo;
    // How long the certificate lasts, and the state of the page's PIN.
    wxStaticText* m_labelAuthValidity;
    wxStaticText* m_labelAuthPinState;
    wxButton* m_buttonAuthExport;
    wxButton* m_buttonAuthDetails;
    wxButton* m_buttonAuthChangePin;
    wxButton* m_buttonAuthUnblockPin;
    wxButton* m_buttonAuthCheckPin;

    wxPanel* m_panelSign;
    wxTextCtrl* m_textSignFirstName;
    wxTextCtrl* m_textSignLastName;
    wxTextCtrl* m_textSignPersonalNumber;
    wxTextCtrl* m_textSignAuthority;
    wxTextCtrl* m_textSignValidFrom;
    wxTextCtrl* m_textSignValidTo;
    // How long the certificate lasts, and the state of the page's PIN.
    wxStaticText* m_labelSignValidity;
    wxStaticText* m_labelSignPinState;
    wxButton* m_buttonSignExport;
    wxButton* m_buttonSignDetails;
    wxButton* m_buttonSignChangePin;
    wxButton* m_buttonSignUnblockPin;
    wxButton* m_buttonSignCheckPin;

    wxPanel* m_panelCipher;
    wxTextCtrl* m_textCipherFirstName;
    wxTextCtrl* m_textCipherLastName;
    wxTextCtrl* m_textCipherPersonalNumber;
    wxTextCtrl* m_textCipherAuthority;
    wxTextCtrl* m_textCipherValidFrom;
    wxTextCtrl* m_textCipherValidTo;
    // How long the certificate lasts, and the state of the page's PIN.
    wxStaticText* m_labelCipherValidity;
    wxStaticText* m_labelCipherPinState;
    wxButton* m_buttonCipherExport;
    wxButton* m_buttonCipherDetails;
    wxButton* m_buttonCipherChangePin;
    wxButton* m_buttonCipherUnblockPin;
    wxButton* m_buttonCipherCheckPin;

    wxMenuBar* m_menuBar;
    wxMenu* m_menuSettings;
    wxMenu* m_menuLanguage;
    wxMenu* m_menuHelp;
    wxStatusBar* m_statusBar;

    virtual void HandleNotebookPageChanging(wxNotebookEvent& event) { event.Skip(); }
    virtual void HandleButtonConnect(wxCommandEvent& event) { event.Skip(); }
    virtual void HandleButtonHover(wxMouseEvent& event) { event.Skip(); }
    virtual void HandleButtonHelp(wxCommandEvent& event) { event.Skip(); }
    virtual void HandleButtonExportAuthentication(wxCommandEvent& event) { event.Skip(); }
    virtual void HandleButtonDetailsAuthentication(wxCommandEvent& event) { event.Skip(); }
    virtual void HandleButtonChangePin1(wxCommandEvent& event) { event.Skip(); }
    virtual void HandleButtonUnblockPin1(wxCommandEvent& event) { event.Skip(); }
    virtual void HandleButtonCheckPin1(wxCommandEvent& event) { event.Skip(); }
    virtual void HandleButtonExportSignature(wxCommandEvent& event) { event.Skip(); }
    virtual void HandleButtonDetailsSignature(wxCommandEvent& event) { event.Skip(); }
    virtual void HandleButtonChangePin2(wxCommandEvent& event) { event.Skip(); }
    virtual void HandleButtonUnblockPin2(wxCommandEvent& event) { event.Skip(); }
    virtual void HandleButtonCheckPin2(wxCommandEvent& event) { event.Skip(); }
    virtual void HandleButtonExportCiphering(wxCommandEvent& event) { event.Skip(); }
    virtual void HandleButtonDetailsCiphering(wxCommandEvent& event) { event.Skip(); }
    virtual void HandleMenuCardReader(wxCommandEvent& event) { event.Skip(); }
    virtual void HandleMenuEnglish(wxCommandEvent& event) { event.Skip(); }
    virtual void HandleMenuLatvian(wxCommandEvent& event) { event.Skip(); }
    virtual void HandleMenuTypePinsOnComputer(wxCommandEvent& event) { event.Skip(); }
    virtual void HandleMenuFollowCardReader(wxCommandEvent& event) { event.Skip(); }
    virtual void HandleMenuExit(wxCommandEvent& event) { event.Skip(); }
    virtual void HandleMenuHelpContents(wxCommandEvent& event) { event.Skip(); }
    virtual void HandleMenuLogs(wxCommandEvent& event) { event.Skip(); }
    virtual void HandleMenuAbout(wxCommandEvent& event) { event.Skip(); }
    virtual void HandleMenuDiagnostics(wxCommandEvent& event) { event.Skip(); }

private:
    // The status bar is one that screen readers can read (AccessibleStatusBar).
    wxStatusBar* OnCreateStatusBar(int number, long style, wxWindowID id,
                                   const wxString& name) override;
    // The menu help the toolkit shows in that bar is not the bar's news.
    void DoGiveHelp(const wxString& text, bool show) override;

    // The members that hold one certificate page's controls; the three pages share a layout.
    struct CertificatePageMembers
    {
        wxPanel*& page;
        wxTextCtrl*& firstName;
        wxTextCtrl*& lastName;
        wxTextCtrl*& personalNumber;
        wxTextCtrl*& authority;
        wxTextCtrl*& validFrom;
        wxTextCtrl*& validTo;
        wxStaticText*& validity;
        wxStaticText*& pinState;
        wxButton*& exportButton;
        wxButton*& detailsButton;
        wxButton*& changePinButton;
        wxButton*& unblockPinButton;
        wxButton*& checkPinButton;
    };
    // The PIN buttons' labels: "Check PIN1", "Change PIN1", "Unblock PIN1".
    struct PinButtonLabels
    {
        wxString check;
        wxString change;
        wxString unblock;
    };
    void BuildCertificatePage(const wxString& title, const PinButtonLabels& pinLabels,
                              const CertificatePageColours& colours,
                              const CertificatePageMembers& controls);
    void BuildMenuBar();

    // One event connection of the window: made in the constructor, undone in the destructor.
    struct EventConnection
    {
        wxEvtHandler* source;
        int id;
        wxEventType type;
        wxObjectEventFunction handler;
    };
    // Reads the control members at each call, so the controls must exist first, and the pointers
    // must stay the same until the destructor calls it again, or Disconnect would not match.
    std::vector<EventConnection> EventConnections();
    void ConnectEvents();
};
