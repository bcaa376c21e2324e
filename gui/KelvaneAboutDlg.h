#pragma once

// The About dialog's layout and event wiring: the emblem and the program's name and version,
// the copyright line and description, the authority's and the version history's links, and
// the collapsed "Developers" section with the logo. Both link handlers here only let the
// event's default processing go on.

#include <wx/button.h>
#include <wx/collpane.h>
#include <wx/dialog.h>
#include <wx/hyperlink.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

// The issuing authority's English-language pages, the same address in every display
// language.
extern const char kAuthorityUrl[];

class KelvaneAboutDlg : public wxDialog
{
public:
    KelvaneAboutDlg(wxWindow* parent, wxWindowID id = wxID_ANY,
                    const wxString& title = _("About Kelvane"),
                    const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                    long style = wxDEFAULT_DIALOG_STYLE);
    ~KelvaneAboutDlg() override;

protected:
    wxStaticBitmap* m_bitmapEmblem;
    wxStaticText* m_labelTitle;
    wxStaticText* m_labelCopyright;
    wxStaticText* m_labelDescription;
    wxHyperlinkCtrl* m_linkAuthority;
    wxHyperlinkCtrl* m_linkVersionHistory;
    wxCollapsiblePane* m_paneDevelopers;
    wxStdDialogButtonSizer* m_buttonSizer;
    wxButton* m_buttonOk;

    virtual void HandleLinkAuthority(wxHyperlinkEvent& event) { event.Skip(); }
    virtual void HandleLinkVersionHistory(wxHyperlinkEvent& event) { event.Skip(); }
};
