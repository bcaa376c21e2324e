/*
 * Adds a button to a certificate dialog and, on each press, turns the offer into a request, runs
 * it in a modal busy dialog and shows the outcome in the dialog's status line. Card CA
 * certificates are read at the press, not when the dialog opens. A cancelled check returns early
 * and leaves the status line as it was.
 */
#include "gui/CertificateStatusCheck.h"

#include <wx/log.h>

#include "gui/MyStatusCheckBusyDlg.h"
#include "gui/StatusCheckTexts.h"

CertificateStatusCheck::CertificateStatusCheck(wxDialog& dialog, wxSizer& actions, wxWindow& before,
                                               wxStaticText& statusLine, StatusCheckOffer offer)
    : m_dialog(dialog), m_statusLine(statusLine), m_offer(std::move(offer)), m_announcer(statusLine)
{
    m_button = new wxButton(&dialog, wxID_ANY, _("Check &status"));
    actions.Add(m_button, 0, wxALL, 5);
    m_button->MoveAfterInTabOrder(&before);
    dialog.Layout();
    m_button->Bind(wxEVT_BUTTON, &CertificateStatusCheck::OnCheckClicked, this);
}

CertificateStatusCheck::~CertificateStatusCheck()
{
    // The button is the dialog's child and can outlive this object, so a later press must no
    // longer reach it.
    m_button->Unbind(wxEVT_BUTTON, &CertificateStatusCheck::OnCheckClicked, this);
}

void CertificateStatusCheck::OnCheckClicked(wxCommandEvent&)
{
    wxLogMessage("Checking whether the certificate is still good");
    StatusCheckRequest request;
    const auto* bytes = static_cast<const unsigned char*>(m_offer.certificate.GetData());
    request.certificate.assign(bytes, bytes + m_offer.certificate.GetDataLen());
    // An empty function is allowed: the request then carries no CA certificates from the card.
    if (m_offer.readCardCaCertificates) {
        for (const wxMemoryBuffer& ca : m_offer.readCardCaCertificates()) {
            const auto* caBytes = static_cast<const unsigned char*>(ca.GetData());
            request.cardCaCertificates.emplace_back(caBytes, caBytes + ca.GetDataLen());
        }
    }
    request.timeLimit = m_offer.timeLimit;

    MyStatusCheckBusyDlg busy(&m_dialog, std::move(request));
    // An OK without a result counts as cancelled too, so the dereference below has a value.
    if (busy.ShowModal() != wxID_OK || !busy.Result()) {
        wxLogMessage("Status check cancelled");
        return;
    }
    const StatusCheckResult& result = *busy.Result();
    for (const std::string& line : result.logLines)
        wxLogMessage("%s", wxString::FromUTF8(line));

    wxString text = StatusCheckOutcomeText(result);
    const wxString chain = StatusCheckChainText(result.chain);
    if (!chain.empty())
        text += "\n" + chain;
    // Text and visibility come before the layout, as a sizer gives a hidden window no room.
    m_statusLine.SetLabel(text);
    m_statusLine.Show();
    m_announcer.Announce(text);
    m_dialog.Layout();
    // The dialog grows to the line the way it grows to any content (gui/FitToContent.h), on
    // its size event.
    m_dialog.SendSizeEvent();
}
