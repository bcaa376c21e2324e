// The certificate pages' PIN buttons: each operation acts on the slot where card reading
// found the PIN's application.

#include <optional>

#include <wx/utils.h>

#include "app/SettingsStore.h"
#include "gui/CardOperationUnderWay.h"
#include "gui/MyKelvaneFrame.h"
#include "gui/StatusLine.h"
#include "gui/WindowPinHolder.h"
#include "pin/PinOperation.h"
#include "pin/PinState.h"

// Settings > Type PINs on the computer, as stored when the operation starts.
KeypadUse MyKelvaneFrame::ChosenKeypadUse() const
{
    return ReadTypePinsOnComputer(*m_config) ? KeypadUse::Never : KeypadUse::AsReported;
}

void MyKelvaneFrame::HandleChangePin(bool isPin2)
{
    RunPinOperation(PinOperationKind::Change, PinKindFromFlag(isPin2));
}

void MyKelvaneFrame::HandleUnblockPin(bool isPin2)
{
    RunPinOperation(PinOperationKind::Unblock, PinKindFromFlag(isPin2));
}

void MyKelvaneFrame::HandleCheckPin(bool isPin2)
{
    RunPinOperation(PinOperationKind::Check, PinKindFromFlag(isPin2));
}

void MyKelvaneFrame::RunPinOperation(PinOperationKind operation, PinKind pin)
{
    if (!m_card.Connected() || !m_card.ModuleLoaded())
        return;
    const CardOperationUnderWay underWay(m_cardOperationsUnderWay);
    // No PIN dialog opens for a card other than the one the window shows.
    if (!CardShownIsStillInTheReader())
        return;
    const PinRequest request{operation, pin, m_card.CardSlot(), m_card.PinSlot(pin),
                             ChosenKeypadUse()};
    WindowPinHolder holder(*this, request.operation, request.pin);
    holder.TellRequested();
    const PinOutcome outcome = PinOperation(m_card.Module(), request, holder).Run();
    RefreshPinState(pin, outcome.kind != PinOutcomeKind::SlotNotOnCardReader);
}

// Whatever the operation's outcome, a try may have been spent or given back: the PIN's token
// is asked once more, so that no page shows a count from before the operation.
void MyKelvaneFrame::RefreshPinState(PinKind kind, bool pinSlotOnCardReader)
{
    {
        // Only a token on the card's reader is asked.
        std::optional<wxBusyCursor> busy;
        if (pinSlotOnCardReader)
            busy.emplace();
        m_card.RefreshTokenFlags(kind, pinSlotOnCardReader);
    }
    ShowPinStates();
}

void MyKelvaneFrame::ShowPinStates()
{
    if (!m_card.Connected())
        return;
    for (CertificateKind kind : {CertificateKind::Authentication, CertificateKind::Signature,
                                 CertificateKind::Ciphering}) {
        const CertificatePageControls page = *PageControls(kind);
        // A page without a certificate stays empty, its PIN buttons disabled.
        if (page.certificate->GetDataLen() == 0)
            continue;
        const std::optional<CK_FLAGS> flags = m_card.TokenFlags(page.pin);
        ShowStatusLine(*page.pinState,
                       PinStateLine(flags, page.pin == PinKind::Pin2 ? _("PIN2") : _("PIN1")),
                       PinStateWarns(flags));
    }
}
