/*
 * Lays out a small form for picking one reader: a label beside a read-only drop-down, with OK and
 * Cancel below. The constructor builds the controls, hands them to nested sizers, places the
 * window and connects OK to a virtual handler that a subclass can override; the destructor takes
 * that connection away. The list starts empty.
 */
#include "gui/ReaderSelectionDlg.h"

#include "gui/WindowPlacement.h"

ReaderSelectionDlg::ReaderSelectionDlg(wxWindow* parent, wxWindowID id, const wxString& title,
                                       const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style)
{
    SetSizeHints(wxSize(450, 120), wxDefaultSize);

    auto* dialogSizer = new wxBoxSizer(wxVERTICAL);

    auto* grid = new wxFlexGridSizer(1, 2, 0, 0);
    // Column 1, the second, takes the spare width, so the list widens while the label keeps its
    // own.
    grid->AddGrowableCol(1);
    grid->SetFlexibleDirection(wxBOTH);
    grid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);

    m_labelReader = new wxStaticText(this, wxID_ANY, _("Reader Name : "));
    m_labelReader->Wrap(-1);
    grid->Add(m_labelReader, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    m_comboReader = new wxComboBox(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                   0, nullptr, wxCB_READONLY);
    grid->Add(m_comboReader, 0, wxEXPAND | wxALL, 5);

    dialogSizer->Add(grid, 0, wxEXPAND | wxALL, 5);

    m_buttonSizer = new wxStdDialogButtonSizer();
    // The toolkit's stock words have no Latvian catalog here; the program's own catalog says
    // them in the display language.
    m_buttonOk = new wxButton(this, wxID_OK, _("&OK"));
    m_buttonSizer->AddButton(m_buttonOk);
    m_buttonCancel = new wxButton(this, wxID_CANCEL, _("&Cancel"));
    m_buttonSizer->AddButton(m_buttonCancel);
    // Realize arranges the buttons in the platform's order, so it comes after both have been
    // added.
    m_buttonSizer->Realize();
    dialogSizer->Add(m_buttonSizer, 0, wxEXPAND | wxALL, 5);

    SetSizer(dialogSizer);
    Layout();
    CentreOverParent(*this);

    // Connect Events
    m_buttonOk->Connect(wxEVT_BUTTON, wxCommandEventHandler(ReaderSelectionDlg::OnOkClicked),
                        nullptr, this);
}

// The button still exists here: child windows go later, in the base class's destructor.
ReaderSelectionDlg::~ReaderSelectionDlg()
{
    // Disconnect Events
    m_buttonOk->Disconnect(wxEVT_BUTTON, wxCommandEventHandler(ReaderSelectionDlg::OnOkClicked),
                           nullptr, this);
}
