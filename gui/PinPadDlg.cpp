#include "gui/PinPadDlg.h"

#include <wx/sizer.h>

#include "gui/DialogRole.h"
#include "gui/FitToContent.h"
#include "gui/WindowPlacement.h"
#include "gui/images/Images.h"

PinPadDlg::PinPadDlg(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                     const wxSize& size, long style, const wxString& prompt, const wxString& tries)
    : wxDialog(parent, id, title, pos, size, style)
{
    SetSizeHints(wxSize(455, 132), wxDefaultSize);

    auto* dialogSizer = new wxBoxSizer(wxVERTICAL);
    auto* promptSizer = new wxBoxSizer(wxHORIZONTAL);

    m_bitmapPinPad = new wxStaticBitmap(this, wxID_ANY, GetPinPadBundle());
    promptSizer->Add(m_bitmapPinPad, 0, wxALL, 5);

    m_labelPrompt = new wxStaticText(this, wxID_ANY, prompt);
    m_labelPrompt->Wrap(-1);
    promptSizer->Add(m_labelPrompt, 1, wxEXPAND | wxALL, 5);

    dialogSizer->Add(promptSizer, 1, wxEXPAND | wxALL, 5);

    // The prompt row takes all the height there is to spare, which keeps this label at the
    // bottom.
    m_labelTries = new wxStaticText(this, wxID_ANY, tries);
    m_labelTries->Wrap(-1);
    dialogSizer->Add(m_labelTries, 0, wxEXPAND | wxALL, 10);

    SetSizer(dialogSizer);
    Layout();
    KeepContentInside(*this, Resizing::ByHolder);
    AnnounceAsDialog(*this);
    CentreOverParent(*this);

    // Connect Events
    Connect(wxEVT_CLOSE_WINDOW, wxCloseEventHandler(PinPadDlg::OnClose));
}

PinPadDlg::~PinPadDlg()
{
    // Disconnect Events
    Disconnect(wxEVT_CLOSE_WINDOW, wxCloseEventHandler(PinPadDlg::OnClose));
}

void PinPadDlg::FitLabels()
{
    // A static text's best size is that of its text with its own line breaks only.
    const wxSize needed = GetBestSize();
    wxSize minimum = GetMinSize();
    minimum.IncTo(needed);
    SetMinSize(minimum);
    wxSize size = GetSize();
    size.IncTo(needed);
    SetSize(size);
    Layout();
    CentreOverParent(*this);
}
