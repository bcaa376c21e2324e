// The window's side of finding and reading the card: telling the holder why no card is read,
// and showing what card reading found. The connection (card/CardConnector.h) makes the calls.

#include <wx/log.h>
#include <wx/utils.h>

#include "app/SettingsStore.h"
#include "card/CardGoneAdvice.h"
#include "card/ReturnValueNames.h"
#include "gui/CardOperationUnderWay.h"
#include "gui/MyKelvaneFrame.h"

void MyKelvaneFrame::DropStaleConnection()
{
    if (m_card.DropStaleConnection())
        ResetToNotConnected();
}

void MyKelvaneFrame::ReportNoCardChosen(const SlotChoice& choice)
{
    switch (choice.outcome) {
    case SlotChoice::Outcome::Chosen:
        break;
    case SlotChoice::Outcome::ListingFailed:
        ShowError(this, wxString::Format(
                            _("Error \"%s\" occured while looking for inserted smart cards."),
                            GetReturnValueName(choice.rv)) +
                            WhatToDoWhenTheCardWent(choice.rv));
        wxLogMessage("Error \"%s\" occured while looking for inserted smart cards.",
                     GetReturnValueName(choice.rv));
        break;
    case SlotChoice::Outcome::NoCard:
        ShowWarning(this, _("No smart card detected on your machine"));
        wxLogMessage("No smart card detected on your machine");
        break;
    case SlotChoice::Outcome::NotOnPreferredReader:
        ShowWarning(this, wxString::Format(_("No card has been found on the selected reader "
                                             "\"%s\".\nPlease insert a card or change your "
                                             "favorite reader in the \"Setting\" menu."),
                                           m_card.PreferredReader()));
        wxLogMessage("No card has been found on the prefered reader \"%s\"",
                     m_card.PreferredReader());
        break;
    case SlotChoice::Outcome::SeveralCards:
        ShowWarning(this, _("There are several cards inserted.\nEither leave only one card or "
                            "choose the reader to use from the \"Settings\" menu"));
        wxLogMessage("Too many cards found on the system. Stopping the reading process");
        break;
    }
}

void MyKelvaneFrame::ProcessCardReading()
{
    if (!InitializePkcs11Module())
        return;
    // A watch that the module kept from starting with the window starts once it is ready.
    if (!m_following && ReadFollowCardReader(*m_config))
        StartFollowingTheCard();
    ReadTheCardInTheReader(true);
}

void MyKelvaneFrame::ReadTheCardInTheReader(bool holderAsked)
{
    const CardOperationUnderWay reading(m_cardOperationsUnderWay);
    wxBusyCursor busy;
    const CardConnector::Discovery discovery = m_card.DiscoverCard();
    if (discovery.droppedConnection)
        ResetToNotConnected();
    // The card connected still stands.
    if (!discovery.choice)
        return;

    const SlotChoice& choice = *discovery.choice;
    // The watch reads a card put in as Connect would, and says why it reads none only where
    // the holder has something to do: several cards, and no reader chosen among them.
    if (!holderAsked && choice.outcome != SlotChoice::Outcome::Chosen &&
        choice.outcome != SlotChoice::Outcome::SeveralCards)
        return;
    wxLogMessage("Reading the content of a smart card");
    if (choice.outcome != SlotChoice::Outcome::Chosen) {
        ReportNoCardChosen(choice);
        return;
    }

    ParseCardContent(*choice.slot);

    if (const std::optional<wxString> reader = m_card.ConnectedReaderName())
        m_statusBar->SetStatusText(wxString::Format(_("Connected to \"%s\""), *reader), 0);
}

void MyKelvaneFrame::ParseCardContent(CK_SLOT_ID slot)
{
    m_validityOfReading.clear();
    if (m_card.ReadCard(slot, *this)) {
        LogEndingCertificates();
        ShowPinStates();
    }
}

void MyKelvaneFrame::ReportError(const wxString& message)
{
    ShowError(this, message);
}

void MyKelvaneFrame::ReportWarning(const wxString& message)
{
    ShowWarning(this, message);
}
