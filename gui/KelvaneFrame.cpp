#include "gui/KelvaneFrame.h"

#include <optional>
#include <vector>

#include <wx/settings.h>

#include <gtk/gtk.h>

#include "gui/AccessibleStatusBar.h"
#include "gui/ReadableColours.h"
#include "gui/images/Images.h"

namespace {

// The window's labels are single lines and none is wrapped. A Wrap(-1), which generated
// layouts usually carry, changes nothing but opens a drawing context for each of the thirty
// labels: about a tenth of the instructions that start-up takes.

// GTK 3 measures a label in a new font only once the window is on screen, so until then the
// sizers would give it the height of the default font. The label's size is taken from the
// font instead.
void SetLabelFont(wxStaticText* label, const wxFont& font)
{
    label->SetFont(font);
    label->SetMinSize(label->GetTextExtent(label->GetLabel()));
}

const wxColour kFieldBackground(255, 255, 255);

// A text colour that reads on the background, where the theme's own would not.
std::optional<wxColour> ReadableInstead(const wxColour& background, const wxColour& themeText)
{
    const wxColour readable = TextColourOn(background, themeText);
    if (readable == themeText)
        return std::nullopt;
    return readable;
}

// The toolkit answers a class's default colours by building a widget of that class and
// reading its style, some two million instructions each time: asked once for the window, not
// once for each of the 27 headings and fields.
CertificatePageColours ThemeColoursForPages()
{
    CertificatePageColours colours;
    colours.headingBand = wxSystemSettings::GetColour(wxSYS_COLOUR_3DLIGHT);
    // The band is the theme's, yet its text may be meant for another background. The label's
    // own colour would be its disabled one, as the page starts disabled.
    colours.headingText =
        ReadableInstead(colours.headingBand, wxStaticText::GetClassDefaultAttributes().colFg);
    // A dark theme's text is light: on the forced white it would vanish. The theme's colour
    // for an enabled field, as the page starts disabled.
    colours.fieldText =
        ReadableInstead(kFieldBackground, wxTextCtrl::GetClassDefaultAttributes().colFg);
    return colours;
}

wxStaticText* AddHeading(wxWindow* page, wxSizer* sizer, const wxString& text,
                         const CertificatePageColours& colours)
{
    auto* heading =
        new wxStaticText(page, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, "staticText");
    SetLabelFont(heading, wxFont(12, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
    heading->SetBackgroundColour(colours.headingBand);
    if (colours.headingText)
        heading->SetForegroundColour(*colours.headingText);
    sizer->Add(heading, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    return heading;
}

// GTK scrolls a tab row too narrow for its tabs and hides the last ones. The width of all the
// tabs side by side, with the room the theme puts around each, is what GTK asks for while the
// row cannot scroll.
int TabRowWidth(wxNotebook& notebook)
{
    GtkNotebook* tabs = GTK_NOTEBOOK(notebook.GetHandle());
    const gboolean scrollable = gtk_notebook_get_scrollable(tabs);
    gtk_notebook_set_scrollable(tabs, FALSE);
    int width = 0;
    gtk_widget_get_preferred_width(GTK_WIDGET(tabs), &width, nullptr);
    gtk_notebook_set_scrollable(tabs, scrollable);
    return width;
}

wxFlexGridSizer* MakeFieldGrid(int rows)
{
    auto* grid = new wxFlexGridSizer(rows, 2, 0, 0);
    grid->AddGrowableCol(1);
    grid->SetFlexibleDirection(wxVERTICAL);
    grid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
    return grid;
}

wxTextCtrl* AddField(wxWindow* page, wxFlexGridSizer* grid, const wxString& label,
                     const CertificatePageColours& colours)
{
    auto* labelText =
        new wxStaticText(page, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, 0, "staticText");
    grid->Add(labelText, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    auto* field = new wxTextCtrl(page, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                 wxTE_READONLY, wxDefaultValidator, "text");
    field->SetBackgroundColour(kFieldBackground);
    if (colours.fieldText)
        field->SetForegroundColour(*colours.fieldText);
    grid->Add(field, 1, wxEXPAND | wxALL, 5);
    return field;
}

// A line of state on a certificate page, empty until a card is read. Made before the buttons,
// so that it names none of the fields for screen readers.
wxStaticText* AddStatusLine(wxWindow* page)
{
    auto* line = new wxStaticText(page, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  0, "staticText");
    // The line's height is kept while it is empty, so the page does not move when it fills.
    line->SetMinSize(wxSize(0, line->GetTextExtent("Ag").y));
    return line;
}

wxButton* AddPageButton(wxWindow* page, wxSizer* row, const wxString& label)
{
    auto* button = new wxButton(page, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, "button");
    button->Enable(false);
    row->Add(button, 0, wxALIGN_BOTTOM | wxALL, 5);
    return button;
}

wxButton* MakeWelcomeButton(wxWindow* page, const wxString& label)
{
    auto* button =
        new wxButton(page, wxID_ANY, label, wxDefaultPosition, wxDefaultSize,
                     wxBORDER_NONE | wxBU_LEFT | wxBU_BOTTOM, wxDefaultValidator, "button");
    button->SetFont(wxFont(16, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    const wxColour background = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    // The program's dark red, made lighter where a dark theme's window would swallow it.
    button->SetForegroundColour(ReadableOn(wxColour(145, 0, 2), background));
    button->SetBackgroundColour(background);
    return button;
}

wxMenuItem* AddMenuItem(wxMenu* menu, int id, const wxString& label, const wxString& help,
                        const wxBitmapBundle& icon)
{
    auto* item = new wxMenuItem(menu, id, label, help, wxITEM_NORMAL);
    item->SetBitmap(icon);
    menu->Append(item);
    return item;
}

} // namespace

KelvaneFrame::KelvaneFrame(wxWindow* parent, wxWindowID id, const wxString& title,
                           const wxPoint& pos, const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style, "frame")
{
    SetSizeHints(wxSize(600, 520), wxSize(600, 520));

    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    auto* outerPanel =
        new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
    auto* outerSizer = new wxBoxSizer(wxVERTICAL);

    m_notebookMain = new wxNotebook(outerPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                    wxNB_NOPAGETHEME, "notebook");

    // Welcome page.
    m_panelWelcome = new wxPanel(m_notebookMain, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                 wxTAB_TRAVERSAL, "panel");
    auto* welcomeSizer = new wxBoxSizer(wxVERTICAL);
    m_bitmapWelcome = new wxStaticBitmap(m_panelWelcome, wxID_ANY, GetWelcomeBannerBundle(),
                                         wxDefaultPosition, wxDefaultSize, 0, "staticBitmap");
    welcomeSizer->Add(m_bitmapWelcome, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    m_buttonConnect = MakeWelcomeButton(m_panelWelcome, _("Connect to a card reader"));
    welcomeSizer->Add(m_buttonConnect, 0, wxEXPAND | wxALL, 27);
    m_buttonHelp = MakeWelcomeButton(m_panelWelcome, _("Help                                 "));
    welcomeSizer->Add(m_buttonHelp, 0, wxEXPAND | wxLEFT | wxRIGHT, 27);
    m_panelWelcome->SetSizer(welcomeSizer);
    m_panelWelcome->Layout();
    welcomeSizer->Fit(m_panelWelcome);
    m_notebookMain->AddPage(m_panelWelcome, _("Welcome"), true);

    // Card Information page, holding the notebook of certificate pages.
    m_panelCardInfo = new wxPanel(m_notebookMain, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                  wxTAB_TRAVERSAL, "panel");
    m_panelCardInfo->Enable(false);
    auto* cardInfoSizer = new wxBoxSizer(wxVERTICAL);
    m_panelCertificates = new wxPanel(m_panelCardInfo, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                      wxTAB_TRAVERSAL, "panel");
    auto* certificatesSizer = new wxBoxSizer(wxVERTICAL);
    m_notebookCertificates =
        new wxNotebook(m_panelCertificates, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                       wxNB_BOTTOM | wxNB_NOPAGETHEME, "notebook");
    m_notebookCertificates->Enable(false);

    const CertificatePageColours colours = ThemeColoursForPages();
    BuildCertificatePage(_("Authentication Certificate"),
                         {_("Check PIN1"), _("Change PIN1"), _("Unblock PIN1")}, colours,
                         {m_panelAuth, m_textAuthFirstName, m_textAuthLastName,
                          m_textAuthPersonalNumber, m_textAuthAuthority, m_textAuthValidFrom,
                          m_textAuthValidTo, m_labelAuthValidity, m_labelAuthPinState,
                          m_buttonAuthExport, m_buttonAuthDetails, m_buttonAuthChangePin,
                          m_buttonAuthUnblockPin, m_buttonAuthCheckPin});
    m_notebookCertificates->AddPage(m_panelAuth, _("Authentication Certificate"), true);

    BuildCertificatePage(
        _("Signature Certificate"), {_("Check PIN2"), _("Change PIN2"), _("Unblock PIN2")}, colours,
        {m_panelSign, m_textSignFirstName, m_textSignLastName, m_textSignPersonalNumber,
         m_textSignAuthority, m_textSignValidFrom, m_textSignValidTo, m_labelSignValidity,
         m_labelSignPinState, m_buttonSignExport, m_buttonSignDetails, m_buttonSignChangePin,
         m_buttonSignUnblockPin, m_buttonSignCheckPin});
    m_notebookCertificates->AddPage(m_panelSign, _("Signature Certificate"), false);

    BuildCertificatePage(
        _("Ciphering Certificate"), {_("Check PIN1"), _("Change PIN1"), _("Unblock PIN1")}, colours,
        {m_panelCipher, m_textCipherFirstName, m_textCipherLastName, m_textCipherPersonalNumber,
         m_textCipherAuthority, m_textCipherValidFrom, m_textCipherValidTo, m_labelCipherValidity,
         m_labelCipherPinState, m_buttonCipherExport, m_buttonCipherDetails,
         m_buttonCipherChangePin, m_buttonCipherUnblockPin, m_buttonCipherCheckPin});
    m_notebookCertificates->AddPage(m_panelCipher, _("Ciphering Certificate"), false);

    m_notebookCertificates->SetMinSize(wxSize(TabRowWidth(*m_notebookCertificates), -1));
    certificatesSizer->Add(m_notebookCertificates, 1, wxEXPAND | wxALL, 0);
    m_panelCertificates->SetSizer(certificatesSizer);
    m_panelCertificates->Layout();
    certificatesSizer->Fit(m_panelCertificates);
    cardInfoSizer->Add(m_panelCertificates, 1, wxEXPAND | wxALL, 0);
    m_panelCardInfo->SetSizer(cardInfoSizer);
    m_panelCardInfo->Layout();
    cardInfoSizer->Fit(m_panelCardInfo);
    m_notebookMain->AddPage(m_panelCardInfo, _("Card Information"), false);

    outerSizer->Add(m_notebookMain, 1, wxEXPAND | wxALL, 5);
    outerPanel->SetSizer(outerSizer);
    outerPanel->Layout();
    outerSizer->Fit(outerPanel);
    frameSizer->Add(outerPanel, 1, wxEXPAND | wxALL, 0);
    SetSizer(frameSizer);
    Layout();

    BuildMenuBar();
    m_statusBar = CreateStatusBar(1, wxSTB_SIZEGRIP, wxID_ANY, "status_line");

    Centre(wxBOTH);
    ConnectEvents();
}

wxStatusBar* KelvaneFrame::OnCreateStatusBar(int number, long style, wxWindowID id,
                                             const wxString& name)
{
    auto* bar = new AccessibleStatusBar(this, id, style, name);
    bar->SetFieldsCount(number);
    return bar;
}

void KelvaneFrame::DoGiveHelp(const wxString& text, bool show)
{
    const AccessibleStatusBar::MenuHelpShown help(GetStatusBar());
    wxFrame::DoGiveHelp(text, show);
}

void KelvaneFrame::BuildCertificatePage(const wxString& title, const PinButtonLabels& pinLabels,
                                        const CertificatePageColours& colours,
                                        const CertificatePageMembers& controls)
{
    wxPanel* page = new wxPanel(m_notebookCertificates, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxTAB_TRAVERSAL, "panel");
    page->Enable(false);
    controls.page = page;
    auto* pageSizer = new wxBoxSizer(wxVERTICAL);

    auto* titleText =
        new wxStaticText(page, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, 0, "staticText");
    SetLabelFont(titleText,
                 wxFont(18, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
    pageSizer->Add(titleText, 0, wxEXPAND | wxALL, 5);

    AddHeading(page, pageSizer, _("Issued to"), colours);
    wxFlexGridSizer* nameGrid = MakeFieldGrid(3);
    controls.firstName = AddField(page, nameGrid, _("First Name :"), colours);
    controls.lastName = AddField(page, nameGrid, _("Last Name :"), colours);
    controls.personalNumber = AddField(page, nameGrid, _("Personal Number :"), colours);
    pageSizer->Add(nameGrid, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);

    AddHeading(page, pageSizer, _("Issued by"), colours);
    wxFlexGridSizer* authorityGrid = MakeFieldGrid(1);
    controls.authority = AddField(page, authorityGrid, _("Authority Name :"), colours);
    pageSizer->Add(authorityGrid, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);

    AddHeading(page, pageSizer, _("Validity"), colours);
    wxFlexGridSizer* validityGrid = MakeFieldGrid(2);
    controls.validFrom = AddField(page, validityGrid, _("From :"), colours);
    controls.validTo = AddField(page, validityGrid, _("To: "), colours);
    // How long the certificate lasts, right under the dates, lined up with their labels; the
    // room the page has to spare stays below it.
    auto* validityBox = new wxBoxSizer(wxVERTICAL);
    validityBox->Add(validityGrid, 0, wxEXPAND);
    controls.validity = AddStatusLine(page);
    validityBox->Add(controls.validity, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
    pageSizer->Add(validityBox, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);

    // Above the PIN buttons, ending where they end: the PIN's state, and beside it the check,
    // which asks the card what the line can only report. A fifth button in the row below
    // would not fit the window.
    auto* pinRow = new wxBoxSizer(wxHORIZONTAL);
    controls.pinState = AddStatusLine(page);
    pinRow->Add(controls.pinState, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    controls.checkPinButton = AddPageButton(page, pinRow, pinLabels.check);
    pageSizer->Add(pinRow, 0, wxALIGN_RIGHT | wxRIGHT, 5);

    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    controls.exportButton = AddPageButton(page, buttonRow, _("Export Certificate"));
    controls.detailsButton = AddPageButton(page, buttonRow, _("Details"));
    controls.changePinButton = AddPageButton(page, buttonRow, pinLabels.change);
    controls.unblockPinButton = AddPageButton(page, buttonRow, pinLabels.unblock);
    pageSizer->Add(buttonRow, 0, wxALIGN_RIGHT | wxBOTTOM | wxRIGHT, 5);

    page->SetSizer(pageSizer);
    page->Layout();
    pageSizer->Fit(page);
}

// Every menu and item carries a mnemonic (the letter after "&"), different from its
// neighbours' in the same menu, so that the whole menu bar is reachable with Alt and a letter.
void KelvaneFrame::BuildMenuBar()
{
    m_menuBar = new wxMenuBar(0);

    m_menuSettings = new wxMenu();
    AddMenuItem(m_menuSettings, ID_MENU_CARD_READER, _("&Card Reader"),
                _("Select your prefered smart card reader"), GetCardReaderIconBundle());
    m_menuLanguage = new wxMenu();
    // Each language is named in itself, whatever the display language, so that a holder who
    // switched by mistake can still read the way back.
    AddMenuItem(m_menuLanguage, ID_MENU_ENGLISH, wxString::FromUTF8("&English"),
                _("Choose English as a display language"), GetEnglishIconBundle());
    AddMenuItem(m_menuLanguage, ID_MENU_LATVIAN, wxString::FromUTF8("&Latviešu"),
                _("Choose Latvian as a display language"), GetLatvianIconBundle());
    m_menuSettings->Append(wxID_ANY, _("&Language"), m_menuLanguage);
    // A check item carries no icon: GTK draws its check box where the icons go.
    m_menuSettings->AppendCheckItem(
        ID_MENU_TYPE_PINS_ON_COMPUTER, _("&Type PINs on the computer"),
        _("Type PINs and the PUK on the computer's keyboard even on a card reader with a keypad"));
    m_menuSettings->AppendCheckItem(
        ID_MENU_FOLLOW_CARD_READER, _("&Follow the card reader"),
        _("Show the card as soon as it is put in the reader, and clear the window when it is "
          "taken out"));
    m_menuSettings->AppendSeparator();
    AddMenuItem(m_menuSettings, wxID_EXIT, _("E&xit"), _("Exit Orvanta Kelvane"),
                GetExitIconBundle());
    m_menuBar->Append(m_menuSettings, _("&Settings"));

    m_menuHelp = new wxMenu();
    AddMenuItem(m_menuHelp, ID_MENU_HELP_CONTENTS, _("&Help Contents"),
                _("Display help for Orvanta Kelvane"), GetHelpContentsIconBundle());
    AddMenuItem(m_menuHelp, ID_MENU_LOGS, _("&Logs"), _("Display logs for Orvanta Kelvane"),
                GetLogsIconBundle());
    m_menuHelp->Append(ID_MENU_DIAGNOSTICS, _("&Diagnostics"),
                       _("Show a report of the card and its middleware for a help desk"));
    AddMenuItem(m_menuHelp, wxID_ABOUT, _("&About"), _("About Orvanta Kelvane"),
                GetAboutIconBundle());
    m_menuBar->Append(m_menuHelp, _("&Help"));

    SetMenuBar(m_menuBar);
}

std::vector<KelvaneFrame::EventConnection> KelvaneFrame::EventConnections()
{
    // clang-format off
    return {
        {m_notebookMain, wxID_ANY, wxEVT_NOTEBOOK_PAGE_CHANGING, wxNotebookEventHandler(KelvaneFrame::HandleNotebookPageChanging)},
        {m_buttonConnect, wxID_ANY, wxEVT_BUTTON, wxCommandEventHandler(KelvaneFrame::HandleButtonConnect)},
        {m_buttonConnect, wxID_ANY, wxEVT_ENTER_WINDOW, wxMouseEventHandler(KelvaneFrame::HandleButtonHover)},
        {m_buttonConnect, wxID_ANY, wxEVT_LEAVE_WINDOW, wxMouseEventHandler(KelvaneFrame::HandleButtonHover)},
        {m_buttonHelp, wxID_ANY, wxEVT_BUTTON, wxCommandEventHandler(KelvaneFrame::HandleButtonHelp)},
        {m_buttonHelp, wxID_ANY, wxEVT_ENTER_WINDOW, wxMouseEventHandler(KelvaneFrame::HandleButtonHover)},
        {m_buttonHelp, wxID_ANY, wxEVT_LEAVE_WINDOW, wxMouseEventHandler(KelvaneFrame::HandleButtonHover)},
        {m_buttonAuthExport, wxID_ANY, wxEVT_BUTTON, wxCommandEventHandler(KelvaneFrame::HandleButtonExportAuthentication)},
        {m_buttonAuthDetails, wxID_ANY, wxEVT_BUTTON, wxCommandEventHandler(KelvaneFrame::HandleButtonDetailsAuthentication)},
        {m_buttonAuthChangePin, wxID_ANY, wxEVT_BUTTON, wxCommandEventHandler(KelvaneFrame::HandleButtonChangePin1)},
        {m_buttonAuthUnblockPin, wxID_ANY, wxEVT_BUTTON, wxCommandEventHandler(KelvaneFrame::HandleButtonUnblockPin1)},
        {m_buttonAuthCheckPin, wxID_ANY, wxEVT_BUTTON, wxCommandEventHandler(KelvaneFrame::HandleButtonCheckPin1)},
        {m_buttonSignExport, wxID_ANY, wxEVT_BUTTON, wxCommandEventHandler(KelvaneFrame::HandleButtonExportSignature)},
        {m_buttonSignDetails, wxID_ANY, wxEVT_BUTTON, wxCommandEventHandler(KelvaneFrame::HandleButtonDetailsSignature)},
        {m_buttonSignChangePin, wxID_ANY, wxEVT_BUTTON, wxCommandEventHandler(KelvaneFrame::HandleButtonChangePin2)},
        {m_buttonSignUnblockPin, wxID_ANY, wxEVT_BUTTON, wxCommandEventHandler(KelvaneFrame::HandleButtonUnblockPin2)},
        {m_buttonSignCheckPin, wxID_ANY, wxEVT_BUTTON, wxCommandEventHandler(KelvaneFrame::HandleButtonCheckPin2)},
        {m_buttonCipherExport, wxID_ANY, wxEVT_BUTTON, wxCommandEventHandler(KelvaneFrame::HandleButtonExportCiphering)},
        {m_buttonCipherDetails, wxID_ANY, wxEVT_BUTTON, wxCommandEventHandler(KelvaneFrame::HandleButtonDetailsCiphering)},
        {m_buttonCipherChangePin, wxID_ANY, wxEVT_BUTTON, wxCommandEventHandler(KelvaneFrame::HandleButtonChangePin1)},
        {m_buttonCipherUnblockPin, wxID_ANY, wxEVT_BUTTON, wxCommandEventHandler(KelvaneFrame::HandleButtonUnblockPin1)},
        {m_buttonCipherCheckPin, wxID_ANY, wxEVT_BUTTON, wxCommandEventHandler(KelvaneFrame::HandleButtonCheckPin1)},
        {this, ID_MENU_CARD_READER, wxEVT_MENU, wxCommandEventHandler(KelvaneFrame::HandleMenuCardReader)},
        {this, ID_MENU_ENGLISH, wxEVT_MENU, wxCommandEventHandler(KelvaneFrame::HandleMenuEnglish)},
        {this, ID_MENU_LATVIAN, wxEVT_MENU, wxCommandEventHandler(KelvaneFrame::HandleMenuLatvian)},
        {this, ID_MENU_TYPE_PINS_ON_COMPUTER, wxEVT_MENU, wxCommandEventHandler(KelvaneFrame::HandleMenuTypePinsOnComputer)},
        {this, ID_MENU_FOLLOW_CARD_READER, wxEVT_MENU, wxCommandEventHandler(KelvaneFrame::HandleMenuFollowCardReader)},
        {this, wxID_EXIT, wxEVT_MENU, wxCommandEventHandler(KelvaneFrame::HandleMenuExit)},
        {this, ID_MENU_HELP_CONTENTS, wxEVT_MENU, wxCommandEventHandler(KelvaneFrame::HandleMenuHelpContents)},
        {this, ID_MENU_LOGS, wxEVT_MENU, wxCommandEventHandler(KelvaneFrame::HandleMenuLogs)},
        {this, wxID_ABOUT, wxEVT_MENU, wxCommandEventHandler(KelvaneFrame::HandleMenuAbout)},
        {this, ID_MENU_DIAGNOSTICS, wxEVT_MENU, wxCommandEventHandler(KelvaneFrame::HandleMenuDiagnostics)},
    };
    // clang-format on
}

void KelvaneFrame::ConnectEvents()
{
    for (const EventConnection& c : EventConnections())
        c.source->Connect(c.id, c.type, c.handler, nullptr, this);
}

KelvaneFrame::~KelvaneFrame()
{
    for (const EventConnection& c : EventConnections())
        c.source->Disconnect(c.id, c.type, c.handler, nullptr, this);
}
