/*
 * Lays out a modifiable-size dialog of three labelled PIN fields, a line about tries, and OK and
 * Cancel buttons, with the wording and minimum size supplied by the caller. The constructor
 * creates the controls, settles the layout and then hooks up the events. One table of connections
 * serves both the constructor and the destructor, so what is connected is also what gets
 * disconnected.
 */
#include "gui/KeyboardPinDlg.h"

#include "gui/DialogRole.h"
#include "gui/FitToContent.h"
#include "gui/PinField.h"
#include "gui/WindowPlacement.h"

namespace {

wxStaticText* MakeLabel(wxWindow* dialog, const wxString& text)
{
    auto* label = new wxStaticText(dialog, wxID_ANY, text);
    label->Wrap(-1);
    return label;
}

} // namespace

KeyboardPinDlg::KeyboardPinDlg(wxWindow* parent, wxWindowID id, const wxString& title,
                               const wxPoint& pos, const wxSize& size, long style,
                               const wxSize& minimumSize, const Labels& labels)
    : wxDialog(parent, id, title, pos, size, style)
{
    // The default size as the second argument sets no maximum.
    SetSizeHints(minimumSize, wxDefaultSize);

    auto* dialogSizer = new wxBoxSizer(wxVERTICAL);

    // The eight cells are used up exactly: three PIN rows take six, the tries label and the filler
    // panel the last two. Another row needs a higher row count here.
    auto* grid = new wxFlexGridSizer(4, 2, 0, 0);
    grid->AddGrowableCol(1);
    // Columns may differ in width while rows share one height; only the second column, index 1,
    // takes spare width.
    grid->SetFlexibleDirection(wxHORIZONTAL);
    grid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);

    // One row of the grid: a label and the masked field beside it.
    const auto addPinRow = [&](wxStaticText*& label, wxTextCtrl*& field, const wxString& text) {
        label = MakeLabel(this, text);
        grid->Add(label, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        field = MakePinField(this);
        grid->Add(field, 0, wxEXPAND | wxALL, 5);
    };
    // Tab moves through the fields in the order they are created here.
    addPinRow(m_labelFirst, m_textFirst, labels.first);
    addPinRow(m_labelNew, m_textNew, labels.newPin);
    addPinRow(m_labelConfirm, m_textConfirm, labels.confirmation);

    m_labelTries = MakeLabel(this, labels.tries);
    grid->Add(m_labelTries, 0, wxALIGN_BOTTOM | wxALL, 5);
    m_panelFiller = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    grid->Add(m_panelFiller, 1, wxEXPAND | wxALL, 5);

    dialogSizer->Add(grid, 1, wxEXPAND | wxALL, 5);

    m_buttonSizer = new wxStdDialogButtonSizer();
    // The toolkit's stock words have no Latvian catalog here; the program's own catalog says
    // them in the display language.
    m_buttonOk = new wxButton(this, wxID_OK, _("&OK"));
    m_buttonSizer->AddButton(m_buttonOk);
    m_buttonCancel = new wxButton(this, wxID_CANCEL, _("&Cancel"));
    m_buttonSizer->AddButton(m_buttonCancel);
    // Arranges the buttons in the platform's order, so it must follow both AddButton calls.
    m_buttonSizer->Realize();
    dialogSizer->Add(m_buttonSizer, 0, wxEXPAND | wxALL, 5);

    SetSizer(dialogSizer);
    Layout();
    KeepContentInside(*this, Resizing::ByHolder);
    AnnounceAsDialog(*this);
    CentreOverParent(*this);

    // The table reads the control pointers, so this must come after they are all created.
    for (const EventConnection& c : EventConnections())
        c.source->Connect(wxID_ANY, c.type, c.handler, nullptr, this);
}

KeyboardPinDlg::~KeyboardPinDlg()
{
    // The child controls still exist here; the base class destroys them after this body.
    for (const EventConnection& c : EventConnections())
        c.source->Disconnect(wxID_ANY, c.type, c.handler, nullptr, this);
}

std::vector<KeyboardPinDlg::EventConnection> KeyboardPinDlg::EventConnections()
{
    // clang-format off
    return {
        {m_textFirst, wxEVT_TEXT, wxCommandEventHandler(KeyboardPinDlg::OnTextChanged)},
        {m_textNew, wxEVT_TEXT, wxCommandEventHandler(KeyboardPinDlg::OnTextChanged)},
        {m_textConfirm, wxEVT_TEXT, wxCommandEventHandler(KeyboardPinDlg::OnTextChanged)},
        {m_buttonOk, wxEVT_BUTTON, wxCommandEventHandler(KeyboardPinDlg::OnOkClicked)},
    };
    // clang-format on
}
