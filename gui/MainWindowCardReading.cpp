// The window's side of finding and reading the card: keeping a connection that still stands,
// telling the holder why no card is read, and showing what card reading found.

#include <wx/log.h>
#include <wx/utils.h>

#include "card/CardReading.h"
#include "card/ConnectionCheck.h"
#include "card/Pkcs11Module.h"
#include "card/Pkcs11Text.h"
#include "card/ReturnValueNames.h"
#include "card/SlotChoice.h"
#include "gui/MyKelvaneFrame.h"

void MyKelvaneFrame::DropConnection()
{
    m_connection.reset();
    ResetToNotConnected();
}

void MyKelvaneFrame::DropStaleConnection()
{
    const std::optional<CK_SLOT_ID> cardSlot =
        m_connection ? std::optional<CK_SLOT_ID>(m_connection->cardSlot) : std::nullopt;
    // The check runs even without a connection, with an empty slot; the second test then keeps
    // DropConnection from being called.
    if (!ConnectionStands(m_module.Functions(), cardSlot, m_preferredReader) && m_connection)
        DropConnection();
}

void MyKelvaneFrame::ReportSlotListFailure(CK_RV rv)
{
    ShowError(this,
              FormatMessageText(_("Error \"%s\" occured while looking for inserted smart cards."),
                                GetReturnValueName(rv)));
    // The log line stays in English, while the box above uses the display language.
    wxLogMessage("Error \"%s\" occured while looking for inserted smart cards.",
                 GetReturnValueName(rv));
}

void MyKelvaneFrame::ReportNoSmartCard()
{
    ShowWarning(this, _("No smart card detected on your machine"));
    wxLogMessage("No smart card detected on your machine");
}

// Drops a connection that no longer stands, then either keeps the remaining one or looks for a
// card. Each outcome without a chosen slot is told to the holder and ends the reading.
void MyKelvaneFrame::ProcessCardReading()
{
    if (!InitializePkcs11Module())
        return;

    wxBusyCursor busy;
    CK_FUNCTION_LIST_PTR module = m_module.Functions();

    DropStaleConnection();
    // With no preferred reader, a standing connection is kept wherever its card is. With one, the
    // card must be on it: a card in reader A is dropped once reader B is preferred.
    if (m_connection) {
        if (m_preferredReader.empty() ||
            IsOnReader(module, m_connection->cardSlot, m_preferredReader))
            return;
        DropConnection();
    }

    wxLogMessage("Reading the content of a smart card");

    const SlotChoice choice = ChooseCardSlot(module, m_preferredReader);
    switch (choice.outcome) {
    // Only this case goes on past the switch, and the use of choice.slot below relies on that.
    case SlotChoice::Outcome::Chosen:
        break;
    case SlotChoice::Outcome::ListingFailed:
        ReportSlotListFailure(choice.rv);
        return;
    case SlotChoice::Outcome::NoCard:
        ReportNoSmartCard();
        return;
    case SlotChoice::Outcome::NotOnPreferredReader:
        ShowWarning(this, FormatMessageText(_("No card has been found on the selected reader "
                                              "\"%s\".\nPlease insert a card or change your "
                                              "favorite reader in the \"Setting\" menu."),
                                            m_preferredReader));
        wxLogMessage("No card has been found on the prefered reader \"%s\"", m_preferredReader);
        return;
    case SlotChoice::Outcome::SeveralCards:
        ShowWarning(this, _("There are several cards inserted.\nEither leave only one card or "
                            "choose the reader to use from the \"Settings\" menu"));
        wxLogMessage("Too many cards found on the system. Stopping the reading process");
        return;
    }

    ParseCardContent(*choice.slot);

    // ParseCardContent leaves m_connection empty when ReadCard returns nothing, so it is tested
    // before its slot is used.
    CK_SLOT_INFO info{};
    if (m_connection && module->C_GetSlotInfo(m_connection->cardSlot, &info) == CKR_OK)
        m_statusBar->SetStatusText(FormatMessageText(_("Connected to \"%s\""), ReaderName(info)),
                                   0);
}

void MyKelvaneFrame::ParseCardContent(CK_SLOT_ID slot)
{
    // Cleared before ReadCard, which is given this frame to report to: ShowValidity appends to the
    // list, and entries from an earlier card would be logged again with this one.
    m_validityOfReading.clear();
    if (const std::optional<CardConnection> card = ReadCard(m_module.Functions(), slot, *this)) {
        // Set before ShowPinStates, which returns at once without a connection.
        m_connection = card;
        LogEndingCertificates();
        ShowPinStates();
    }
}

void MyKelvaneFrame::ReportError(const wxString& message)
{
    // The message is passed as an argument, so a percent sign in it is not read as a format
    // specifier.
    ShowError(this, FormatMessageText("%s", message));
}

void MyKelvaneFrame::ReportWarning(const wxString& message)
{
    ShowWarning(this, FormatMessageText("%s", message));
}
