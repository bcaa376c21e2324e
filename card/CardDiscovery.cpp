// Finding the card to read: keeping a connection that still stands, choosing a slot by the
// preferred reader or the single card present, and reading it.

#include <optional>
#include <span>

#include <wx/log.h>
#include <wx/utils.h>

#include "card/Cryptoki.h"
#include "card/Pkcs11Text.h"
#include "card/ReturnValueNames.h"
#include "card/SlotList.h"
#include "gui/MyKelvaneFrame.h"

namespace {

// One card gives at most three slots with a token (its two applications and, with some
// middleware, a third); more than that means more than one card.
constexpr CK_ULONG kMostTokenSlotsOfOneCard = 3;

} // namespace

void MyKelvaneFrame::ReportSlotListFailure(CK_RV rv)
{
    ShowError(this,
              FormatMessageText(_("Error \"%s\" occured while looking for inserted smart cards."),
                                GetReturnValueName(rv)));
    wxLogMessage("Error \"%s\" occured while looking for inserted smart cards.",
                 GetReturnValueName(rv));
}

void MyKelvaneFrame::ReportNoSmartCard()
{
    ShowWarning(this, _("No smart card detected on your machine"));
    wxLogMessage("No smart card detected on your machine");
}

void MyKelvaneFrame::ProcessCardReading()
{
    if (!InitializePkcs11Module())
        return;

    wxBusyCursor busy;
    CK_FUNCTION_LIST_PTR module = m_cryptokiRef->m_functionList;

    DropStaleConnection();
    if (m_connection) {
        if (m_preferredReader.empty())
            return;
        CK_SLOT_INFO info{};
        if (module->C_GetSlotInfo(m_connection->cardSlot, &info) == CKR_OK &&
            ReaderName(info) == m_preferredReader)
            return;
        DropConnection();
    }

    wxLogMessage("Reading the content of a smart card");

    // A count that no memory can hold is told like any other failure to list the cards,
    // never thrown out of the event handler.
    const SlotList slotList = ListSlots(module, CK_TRUE);
    if (slotList.result != CKR_OK) {
        ReportSlotListFailure(slotList.result);
        return;
    }
    if (slotList.counted == 0) {
        ReportNoSmartCard();
        return;
    }
    const std::span<const CK_SLOT_ID> listed = slotList.Slots();

    // Every slot id, 0 included, can be the card's: none chosen is a state of its own.
    std::optional<CK_SLOT_ID> chosenSlot;
    if (!m_preferredReader.empty()) {
        for (CK_SLOT_ID slot : listed) {
            CK_SLOT_INFO info{};
            if (module->C_GetSlotInfo(slot, &info) != CKR_OK || !(info.flags & CKF_TOKEN_PRESENT))
                continue;
            if (ReaderName(info) == m_preferredReader) {
                chosenSlot = slot;
                break;
            }
        }
        if (!chosenSlot) {
            ShowWarning(this, FormatMessageText(_("No card has been found on the selected reader "
                                                  "\"%s\".\nPlease insert a card or change your "
                                                  "favorite reader in the \"Setting\" menu."),
                                                m_preferredReader));
            wxLogMessage("No card has been found on the prefered reader \"%s\"", m_preferredReader);
            return;
        }
    } else {
        if (listed.size() > kMostTokenSlotsOfOneCard) {
            ShowWarning(this, _("There are several cards inserted.\nEither leave only one card or "
                                "choose the reader to use from the \"Settings\" menu"));
            wxLogMessage("Too many cards found on the system. Stopping the reading process");
            return;
        }
        // The only card left between the two calls: there is none to read any more.
        if (listed.empty()) {
            ReportNoSmartCard();
            return;
        }
        chosenSlot = listed.front();
    }

    ParseCardContent(*chosenSlot);

    CK_SLOT_INFO info{};
    if (m_connection && module->C_GetSlotInfo(m_connection->cardSlot, &info) == CKR_OK)
        m_statusBar->SetStatusText(FormatMessageText(_("Connected to \"%s\""), ReaderName(info)),
                                   0);
}
