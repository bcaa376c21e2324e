#include "gui/MyCertificateDetailsDlg.h"

#include <algorithm>

#include <wx/clipbrd.h>
#include <wx/display.h>
#include <wx/settings.h>
#include <wx/tokenzr.h>

#include "gui/AccessibleNames.h"
#include "gui/MessageBoxes.h"
#include "gui/WindowPlacement.h"

namespace {

// The share of the display's client area the details may take before the field scrolls.
constexpr double kMostOfTheDisplay = 0.8;

} // namespace

MyCertificateDetailsDlg::MyCertificateDetailsDlg(wxWindow* parent, const wxString& certificateTitle,
                                                 const wxString& details)
    : CertificateDetailsDlg(parent), m_details(details)
{
    m_labelCertificate->SetLabel(certificateTitle);
    m_textDetails->ChangeValue(details);
    SizeFieldToDetails();
    NameControlsForAssistiveTechnologies(*this);
    m_buttonClose->SetDefault();
    m_textDetails->SetFocus();
}

void MyCertificateDetailsDlg::OnCopyClicked(wxCommandEvent&)
{
    wxClipboardLocker clipboard;
    if (!clipboard) {
        ShowErrorBox(this, _("The details could not be put on the clipboard."));
        return;
    }
    wxTheClipboard->SetData(new wxTextDataObject(m_details));
    // The text stays on the clipboard after Kelvane has closed.
    wxTheClipboard->Flush();
}

void MyCertificateDetailsDlg::SizeFieldToDetails()
{
    int widest = 0;
    int lines = 0;
    for (const wxString& line : wxStringTokenize(m_details, "\n", wxTOKEN_RET_EMPTY_ALL)) {
        widest = std::max(widest, m_textDetails->GetTextExtent(line).x);
        ++lines;
    }
    // The field's own border and margins, and a scroll bar across the bottom and at the side
    // for the case the display is too small.
    const wxSize room(
        m_textDetails->GetCharWidth() * 4 + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X),
        m_textDetails->GetCharHeight() * 2 + wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y));
    const wxRect area = wxDisplay(GetParent() ? GetParent() : this).GetClientArea();
    wxSize wanted(widest, m_textDetails->GetCharHeight() * lines);
    wanted += room;
    wanted.DecTo(wxSize(static_cast<int>(area.width * kMostOfTheDisplay),
                        static_cast<int>(area.height * kMostOfTheDisplay) -
                            (GetSize().y - m_textDetails->GetSize().y)));
    // Never smaller than the layout made it.
    wanted.IncTo(m_textDetails->GetMinSize());
    m_textDetails->SetMinSize(wanted);
    GetSizer()->SetSizeHints(this);
    CentreOverParent(*this);
}

void MyCertificateDetailsDlg::OfferStatusCheck(StatusCheckOffer offer)
{
    m_statusCheck = std::make_unique<CertificateStatusCheck>(*this, *m_sizerActions, *m_buttonCopy,
                                                             *m_labelStatus, std::move(offer));
    NameControlsForAssistiveTechnologies(*this);
}
