/*
 * Lays out the About dialog: a title row with emblem and version, two text lines, two links, a
 * collapsible section with the logo, and OK. Everything is stacked in one vertical sizer, which is
 * fitted once all parts are in it and then kept large enough for its content. Clicks on the links
 * go to virtual handlers, connected at the end of the constructor and disconnected in the
 * destructor.
 */
#include "gui/KelvaneAboutDlg.h"

#include "gui/DialogRole.h"
#include "gui/FitToContent.h"
#include "gui/WindowPlacement.h"
#include "gui/images/Images.h"

// The address is also the link's label, which a translation may word differently.
const char kAuthorityUrl[] = wxTRANSLATE("https://www.eid.example/en/");

namespace {

// Makes a label whose text is centred within the label itself. Where the label stands in the
// dialog is up to the flags it is added to its sizer with.
wxStaticText* MakeCentredLabel(wxWindow* parent, const wxString& text)
{
    auto* label = new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize,
                                   wxALIGN_CENTER_HORIZONTAL, "staticText");
    // A negative width means no wrapping: lines break only where the text has a line break.
    label->Wrap(-1);
    return label;
}

} // namespace

KelvaneAboutDlg::KelvaneAboutDlg(wxWindow* parent, wxWindowID id, const wxString& title,
                                 const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style, "dialog")
{
    // Default sizes set no limit in either direction; the smallest size comes later, from the
    // content.
    SetSizeHints(wxDefaultSize, wxDefaultSize);

    auto* dialogSizer = new wxBoxSizer(wxVERTICAL);

    auto* titleRow = new wxBoxSizer(wxHORIZONTAL);
    m_bitmapEmblem = new wxStaticBitmap(this, wxID_ANY, GetAboutEmblemBundle(), wxDefaultPosition,
                                        wxDefaultSize, 0, "staticBitmap");
    titleRow->Add(m_bitmapEmblem, 0, wxALL, 5);
    // The version comes from the build (the project's version), like the package's.
    m_labelTitle = MakeCentredLabel(this, _("Kelvane") + " " + KELVANE_VERSION);
    // The larger bold font is set before the dialog is fitted, so the fit measures the title at
    // its real size.
    m_labelTitle->SetFont(wxFont(14, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD,
                                 false, wxEmptyString));
    titleRow->Add(m_labelTitle, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    dialogSizer->Add(titleRow, 0, wxEXPAND, 5);

    m_labelCopyright = MakeCentredLabel(this, _("Copyright (C) 2024-2026 the Kelvane developers"));
    dialogSizer->Add(m_labelCopyright, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    m_labelDescription = MakeCentredLabel(this, _("Kelvane for Orvanta Middleware"));
    dialogSizer->Add(m_labelDescription, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

    // The marker macro at the constant only lets the address be collected for translation; the
    // lookup happens here, at run time. It changes the label alone, and the link's target stays
    // the untranslated address.
    m_linkAuthority = new wxHyperlinkCtrl(
        this, wxID_ANY, wxGetTranslation(kAuthorityUrl), kAuthorityUrl, wxDefaultPosition,
        wxDefaultSize, wxHL_ALIGN_CENTRE | wxHL_CONTEXTMENU | wxBORDER_NONE, "hyperlink");
    dialogSizer->Add(m_linkAuthority, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    // The target is a bare file name, not a web address. This link also goes without the context
    // menu style that the link above has.
    m_linkVersionHistory =
        new wxHyperlinkCtrl(this, wxID_ANY, _("Version History"), "CHANGES.txt", wxDefaultPosition,
                            wxDefaultSize, wxHL_ALIGN_CENTRE | wxBORDER_NONE, "hyperlink");
    dialogSizer->Add(m_linkVersionHistory, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

    auto* developersSizer = new wxBoxSizer(wxVERTICAL);
    m_paneDevelopers =
        new wxCollapsiblePane(this, wxID_ANY, _("Developers"), wxDefaultPosition, wxDefaultSize,
                              wxCP_DEFAULT_STYLE, wxDefaultValidator, "collapsiblePane");
    // The section starts closed, so the fit below does not count the logo's height.
    m_paneDevelopers->Collapse(true);
    wxWindow* pane = m_paneDevelopers->GetPane();
    auto* paneSizer = new wxBoxSizer(wxVERTICAL);
    // The logo's parent is the inner pane, not the dialog: only children of the pane are shown and
    // hidden with the section.
    paneSizer->Add(new wxStaticBitmap(pane, wxID_ANY, GetAboutLogoBundle()), 1, wxEXPAND | wxALL,
                   2);
    // GTK 3 gives the pane's contents only what the pane was created with, one pixel, unless
    // the pane is told what its sizer needs.
    pane->SetSizer(paneSizer);
    paneSizer->SetSizeHints(pane);
    pane->SetClientSize(paneSizer->GetMinSize());
    developersSizer->Add(m_paneDevelopers, 1, wxEXPAND | wxALL, 5);
    dialogSizer->Add(developersSizer, 0, wxEXPAND, 5);

    m_buttonSizer = new wxStdDialogButtonSizer();
    // The toolkit's stock word has no Latvian catalog here; the program's own catalog says it
    // in the display language.
    m_buttonOk = new wxButton(this, wxID_OK, _("&OK"), wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, "button");
    // Adding the button only records its role by its id; the Realize call after it places the
    // button in the sizer.
    m_buttonSizer->AddButton(m_buttonOk);
    m_buttonSizer->Realize();
    dialogSizer->Add(m_buttonSizer, 0, wxALIGN_RIGHT | wxALL, 5);

    SetSizer(dialogSizer);
    Layout();
    // Shrinks or grows the dialog to what the sizer needs, so it must come after the last item is
    // added.
    dialogSizer->Fit(this);
    // This choice leaves the largest size open, so the dialog has room to grow when the section is
    // opened.
    KeepContentInside(*this, Resizing::ByHolder);
    AnnounceAsDialog(*this);
    CentreOverParent(*this);

    // Connect Events
    m_linkAuthority->Connect(wxEVT_HYPERLINK,
                             wxHyperlinkEventHandler(KelvaneAboutDlg::HandleLinkAuthority), nullptr,
                             this);
    // No id is given, as each connection is made on the link itself and hears that link alone.
    m_linkVersionHistory->Connect(
        wxEVT_HYPERLINK, wxHyperlinkEventHandler(KelvaneAboutDlg::HandleLinkVersionHistory),
        nullptr, this);
}

// Each call repeats the event type, handler and receiver given when connecting, since a connection
// is found by matching them. The links still exist at this point; the base class destroys them
// afterwards.
KelvaneAboutDlg::~KelvaneAboutDlg()
{
    // Disconnect Events
    m_linkAuthority->Disconnect(wxEVT_HYPERLINK,
                                wxHyperlinkEventHandler(KelvaneAboutDlg::HandleLinkAuthority),
                                nullptr, this);
    m_linkVersionHistory->Disconnect(
        wxEVT_HYPERLINK, wxHyperlinkEventHandler(KelvaneAboutDlg::HandleLinkVersionHistory),
        nullptr, this);
}
