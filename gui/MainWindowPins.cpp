// The certificate pages' PIN buttons: each operation acts on the slot where card reading
// found the PIN's application.

#include <wx/utils.h>

#include "app/SettingsStore.h"
#include "card/Pkcs11Module.h"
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
    RunPinOperation(PinOperationKind::Change, isPin2);
}

void MyKelvaneFrame::HandleUnblockPin(bool isPin2)
{
    RunPinOperation(PinOperationKind::Unblock, isPin2);
}

void MyKelvaneFrame::RunPinOperation(PinOperationKind operation, bool isPin2)
{
    if (!m_connection || !m_module.IsLoaded())
        return;
    const PinRequest request{operation, PinKindFromFlag(isPin2), m_connection->cardSlot,
                             PinSlot(isPin2), ChosenKeypadUse()};
    WindowPinHolder holder(*this, request.operation, request.pin);
    holder.TellRequested();
    const PinOutcome outcome = PinOperation(m_module.Functions(), request, holder).Run();
    RefreshPinState(isPin2, outcome.kind != PinOutcomeKind::SlotNotOnCardReader);
}

// Whatever the operation's outcome, a try may have been spent or given back: the PIN's token
// is asked once more, so that no page shows a count from before the operation. A slot the
// operation found on another reader holds another card, whose count is not this card's: the
// line then says nothing rather than that card's state.
void MyKelvaneFrame::RefreshPinState(bool isPin2, bool pinSlotOnCardReader)
{
    const CK_SLOT_ID slot = PinSlot(isPin2);
    std::optional<CK_FLAGS> flags;
    if (pinSlotOnCardReader) {
        wxBusyCursor busy;
        CK_TOKEN_INFO info{};
        if (m_module.Functions()->C_GetTokenInfo(slot, &info) == CKR_OK)
            flags = info.flags;
    }
    // A token alone on its reader holds both PINs' state.
    if (m_connection->applications.pin1Slot == slot)
        m_connection->pin1TokenFlags = flags;
    if (m_connection->applications.pin2Slot == slot)
        m_connection->pin2TokenFlags = flags;
    ShowPinStates();
}

void MyKelvaneFrame::ShowPinStates()
{
    if (!m_connection)
        return;
    for (CertificateKind kind : {CertificateKind::Authentication, CertificateKind::Signature,
                                 CertificateKind::Ciphering}) {
        const CertificatePageControls page = *PageControls(kind);
        // A page without a certificate stays empty, its PIN buttons disabled.
        if (page.certificate->GetDataLen() == 0)
            continue;
        const std::optional<CK_FLAGS> flags =
            page.isPin2 ? m_connection->pin2TokenFlags : m_connection->pin1TokenFlags;
        ShowStatusLine(*page.pinState, PinStateLine(flags, page.isPin2 ? _("PIN2") : _("PIN1")),
                       PinStateWarns(flags));
    }
}
