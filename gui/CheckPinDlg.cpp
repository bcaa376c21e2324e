/*
 * Builds the keyboard dialog for checking PIN1 from top to bottom: warning, field, tries label,
 * buttons. The widgets come first, then the sizing and placing, and last the event connections,
 * which need the finished widgets. One table lists the connections for both constructor and
 * destructor, so the two cannot drift apart.
 */
#include "gui/CheckPinDlg.h"

#include "gui/DialogRole.h"
#include "gui/FitToContent.h"
#include "gui/PinField.h"
#include "gui/WindowPlacement.h"

CheckPinDlg::CheckPinDlg(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                         const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style)
{
    auto* dialogSizer = new wxBoxSizer(wxVERTICAL);

    // Before the field, so that a screen reader says it before the holder types.
    m_labelWarning = new wxStaticText(
        this, wxID_ANY,
        _("Type PIN1 to find out whether you remember it right. Nothing on the card changes, but a "
          "wrong PIN1 uses up one of its tries."));
    // Unwrapped, the sentence would stay on one line and the fit below would make the dialog as
    // wide as it.
    m_labelWarning->Wrap(FromDIP(320));
    dialogSizer->Add(m_labelWarning, 0, wxEXPAND | wxALL, 10);

    auto* grid = new wxFlexGridSizer(2, 2, 0, 0);
    // Extra width goes to the second column, so the field widens while its label keeps its size.
    grid->AddGrowableCol(1);
    grid->SetFlexibleDirection(wxHORIZONTAL);
    grid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);

    m_labelPin = new wxStaticText(this, wxID_ANY, _("PIN1 : "));
    grid->Add(m_labelPin, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_textPin = MakePinField(this);
    grid->Add(m_textPin, 0, wxEXPAND | wxALL, 5);

    // TRANSLATORS: %s is the PIN's name (PIN1 or PIN2), %d a count.
    m_labelTries = new wxStaticText(this, wxID_ANY, _("%s Tries Left = %d"));
    grid->Add(m_labelTries, 0, wxALIGN_BOTTOM | wxALL, 5);
    // Takes the fourth cell of the two-by-two grid, beside the tries label.
    m_panelFiller = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    grid->Add(m_panelFiller, 1, wxEXPAND | wxALL, 5);

    dialogSizer->Add(grid, 1, wxEXPAND | wxLEFT | wxRIGHT, 5);

    m_buttonSizer = new wxStdDialogButtonSizer();
    // The toolkit's stock words have no Latvian catalog here; the program's own catalog says
    // them in the display language.
    m_buttonOk = new wxButton(this, wxID_OK, _("&OK"));
    m_buttonSizer->AddButton(m_buttonOk);
    m_buttonCancel = new wxButton(this, wxID_CANCEL, _("&Cancel"));
    m_buttonSizer->AddButton(m_buttonCancel);
    // AddButton only notes which button has which role; Realize puts them into the sizer in the
    // platform's order, so it must follow the last of them.
    m_buttonSizer->Realize();
    dialogSizer->Add(m_buttonSizer, 0, wxEXPAND | wxALL, 5);

    SetSizerAndFit(dialogSizer);
    KeepContentInside(*this, Resizing::ByHolder);
    AnnounceAsDialog(*this);
    CentreOverParent(*this);

    for (const EventConnection& c : EventConnections())
        c.source->Connect(wxID_ANY, c.type, c.handler, nullptr, this);
}

CheckPinDlg::~CheckPinDlg()
{
    // The child controls still exist here, as the base class destroys them only after this body.
    for (const EventConnection& c : EventConnections())
        c.source->Disconnect(wxID_ANY, c.type, c.handler, nullptr, this);
}

// Reads the control pointers, so it may be called only once both are created. The handlers are
// virtual, so a derived dialog's override gets the event through the same entry.
std::vector<CheckPinDlg::EventConnection> CheckPinDlg::EventConnections()
{
    // clang-format off
    return {
        {m_textPin, wxEVT_TEXT, wxCommandEventHandler(CheckPinDlg::OnTextChanged)},
        {m_buttonOk, wxEVT_BUTTON, wxCommandEventHandler(CheckPinDlg::OnOkClicked)},
    };
    // clang-format on
}
