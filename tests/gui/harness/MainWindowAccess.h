#pragma once

// What a user sees of the main window and what they can do with it, for tests.

#include <array>
#include <string>

#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include <p11-kit/pkcs11.h>

class MyKelvaneFrame;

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
    // Export, change PIN, unblock PIN.
    std::array<wxButton*, 3> buttons;
};

class MainWindowTestAccess
{
public:
    explicit MainWindowTestAccess(MyKelvaneFrame& frame) : m_frame(frame) {}

    wxNotebook* MainNotebook() const;
    wxNotebook* CertificateNotebook() const;
    wxPanel* WelcomePage() const;
    wxPanel* CardInformationPage() const;
    wxButton* ConnectButton() const;
    wxButton* HelpButton() const;
    CertificatePageView Page(CertificatePage page) const;
    wxString StatusText() const;
    CK_SLOT_ID ConnectedSlot() const;
    void SetConnectedSlot(CK_SLOT_ID slot);
    // What choosing a reader in Settings > Card Reader leaves behind, without the dialog.
    void SetPreferredReader(const wxString& reader);
    const wxMemoryBuffer& CertificateBuffer(CertificatePage page) const;
    CK_FUNCTION_LIST_PTR Module() const;

    // User actions. A disabled control cannot be used: that fails the test.
    void Click(wxButton* button);
    void ClickConnect() { Click(ConnectButton()); }
    void ChooseMenu(int id);
    // Chooses a tab of the main notebook as a click on it does.
    void ChooseTab(int page);

private:
    MyKelvaneFrame& m_frame;
};
