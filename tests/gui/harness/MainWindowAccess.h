#pragma once

// What a user sees of the main window and what they can do with it, for tests. The main
// window is looked up at each use: a language switch replaces it by a new one.

#include <array>
#include <optional>
#include <string>

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <p11-kit/pkcs11.h>

class CardReadingReport;
class MyKelvaneFrame;

// Kelvane's main window at this moment, or null when it has none (before start-up, after
// the window closed) or the one it has is being destroyed.
MyKelvaneFrame* CurrentMainWindow();
// Kelvane's main window at this moment. Without one the test cannot go on: this stops it
// with the failure "Kelvane has no main window" (an exception, which Google Test reports
// as the test's failure) rather than hand out a window that is not there.
MyKelvaneFrame& RequireMainWindow();

enum class CertificatePage
{
    Authentication,
    Signature,
    Ciphering
};

struct CertificatePageView
{
    wxPanel* panel;
    // First name, last name, personal number, authority, valid from, valid to.
    std::array<wxTextCtrl*, 6> fields;
    // Export, change PIN, unblock PIN, details, check PIN.
    std::array<wxButton*, 5> buttons;
};

class MainWindowTestAccess
{
public:
    // Acts on whichever window is the main window at each use.
    MainWindowTestAccess() = default;
    // The form the tests began with: they pass the main window of the moment. The access
    // follows the main window from then on, as the default form does.
    explicit MainWindowTestAccess(MyKelvaneFrame&) {}

    wxNotebook* MainNotebook() const;
    wxNotebook* CertificateNotebook() const;
    wxPanel* WelcomePage() const;
    wxPanel* CardInformationPage() const;
    wxButton* ConnectButton() const;
    wxButton* HelpButton() const;
    // The banner picture of the Welcome page.
    wxBitmap WelcomeBanner() const;
    CertificatePageView Page(CertificatePage page) const;
    // The page's line on how long its certificate lasts, and the one on its PIN's tries.
    wxStaticText* ValidityLine(CertificatePage page) const;
    wxStaticText* PinStateLine(CertificatePage page) const;
    wxString StatusText() const;
    // The slot of the connected card; none when not connected.
    std::optional<CK_SLOT_ID> ConnectedSlot() const;
    // What choosing a reader in Settings > Card Reader leaves behind, without the dialog.
    void SetPreferredReader(const wxString& reader);
    const wxMemoryBuffer& CertificateBuffer(CertificatePage page) const;
    CK_FUNCTION_LIST_PTR Module() const;
    // Where card reading shows its boxes and the certificates it found: the window's pages.
    CardReadingReport& ReadingReport() const;

    // User actions. A disabled control cannot be used: that fails the test.
    void Click(wxButton* button);
    void ClickConnect() { Click(ConnectButton()); }
    void ChooseMenu(int id);
    // Chooses a check item as the holder does, through GTK: the item turns over, then the
    // window gets the menu event.
    void ToggleMenuItem(int id);
    // Whether the menus show the check item checked.
    bool MenuItemChecked(int id) const;
    // Clicks a tab of the main notebook.
    void ChooseTab(int page);
    // What the watch's clock does at each tick: one look at the readers, shown.
    void LookAtTheReaders();
    // Whether the window follows the card reader.
    bool Following() const;
    // The watch's clock stopped, the window still following: a test then makes each look
    // itself, at the moment it chooses.
    void StopTheWatchClock();

private:
    static MyKelvaneFrame& Frame() { return RequireMainWindow(); }
};
