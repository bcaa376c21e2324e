// The certificate pages' PIN buttons: each operation acts on the slot where card reading
// found the PIN's application.

#include "card/Pkcs11Module.h"
#include "gui/MyKelvaneFrame.h"
#include "pin/PinOperations.h"

void MyKelvaneFrame::HandleChangePin(bool isPin2)
{
    if (!m_connection || !m_module.IsLoaded())
        return;
    RunPinChange(*this, m_module.Functions(), m_connection->cardSlot, PinSlot(isPin2), isPin2);
}

void MyKelvaneFrame::HandleUnblockPin(bool isPin2)
{
    if (!m_connection || !m_module.IsLoaded())
        return;
    RunPinUnblock(*this, m_module.Functions(), m_connection->cardSlot, PinSlot(isPin2), isPin2);
}
