#include "card/CardConnector.h"

#include <utility>

#include "card/CardReading.h"
#include "card/ConnectionCheck.h"
#include "card/DiagnosticsReport.h"
#include "card/Pkcs11Module.h"
#include "card/Pkcs11Text.h"
#include "card/ReaderList.h"

CardConnector::CardConnector(Pkcs11Module& module, wxString preferredReader)
    : m_module(module), m_preferredReader(std::move(preferredReader))
{}

std::optional<ModuleLoadFailure> CardConnector::LoadModule(const wxString& path)
{
    return m_module.Load(path);
}

bool CardConnector::ModuleLoaded() const
{
    return m_module.IsLoaded();
}

CK_RV CardConnector::InitializeModule()
{
    const CK_RV rv = m_module.Initialize();
    if (rv != CKR_OK && rv != CKR_CRYPTOKI_ALREADY_INITIALIZED)
        return rv;
    CK_ULONG slotCount = 0;
    m_module.Functions()->C_GetSlotList(CK_FALSE, nullptr, &slotCount);
    return rv;
}

bool CardConnector::DropStaleConnection()
{
    const std::optional<CK_SLOT_ID> cardSlot =
        m_connection ? std::optional<CK_SLOT_ID>(m_connection->cardSlot) : std::nullopt;
    if (ConnectionStands(m_module.Functions(), cardSlot, m_preferredReader) || !m_connection)
        return false;
    Disconnect();
    return true;
}

CardConnector::Discovery CardConnector::DiscoverCard()
{
    Discovery discovery;
    discovery.droppedConnection = DropStaleConnection();
    if (m_connection) {
        // The check above asked the reader already; a preferred reader is asked once more.
        if (m_preferredReader.empty() ||
            IsOnReader(m_module.Functions(), m_connection->cardSlot, m_preferredReader))
            return discovery;
        Disconnect();
        discovery.droppedConnection = true;
    }
    discovery.choice = ChooseCardSlot(m_module.Functions(), m_preferredReader);
    return discovery;
}

bool CardConnector::ReadCard(CK_SLOT_ID slot, CardReadingReport& report)
{
    std::optional<CardConnection> card = ::ReadCard(m_module.Functions(), slot, report);
    if (!card)
        return false;
    m_connection = std::move(card);
    return true;
}

std::optional<wxString> CardConnector::ConnectedReaderName() const
{
    CK_SLOT_INFO info{};
    if (!m_connection ||
        m_module.Functions()->C_GetSlotInfo(m_connection->cardSlot, &info) != CKR_OK)
        return std::nullopt;
    return ReaderName(info);
}

std::vector<wxString> CardConnector::ReaderNames() const
{
    return ListReaderNames(m_module.Functions());
}

void CardConnector::RefreshTokenFlags(PinKind kind, bool pinSlotOnCardReader)
{
    const CK_SLOT_ID slot = PinSlot(kind);
    std::optional<CK_FLAGS> flags;
    CK_TOKEN_INFO info{};
    if (pinSlotOnCardReader && m_module.Functions()->C_GetTokenInfo(slot, &info) == CKR_OK)
        flags = info.flags;
    if (m_connection->applications.pin1Slot == slot)
        m_connection->pin1TokenFlags = flags;
    if (m_connection->applications.pin2Slot == slot)
        m_connection->pin2TokenFlags = flags;
}

wxString CardConnector::DiagnosticsReport(const DiagnosticsSetting& setting)
{
    return BuildDiagnosticsReport(setting, m_module);
}

CK_FUNCTION_LIST_PTR CardConnector::Module() const
{
    return m_module.IsLoaded() ? m_module.Functions() : nullptr;
}

CK_SLOT_ID CardConnector::PinSlot(PinKind kind) const
{
    return kind == PinKind::Pin2 ? m_connection->applications.pin2Slot
                                 : m_connection->applications.pin1Slot;
}

std::optional<CK_FLAGS> CardConnector::TokenFlags(PinKind kind) const
{
    return kind == PinKind::Pin2 ? m_connection->pin2TokenFlags : m_connection->pin1TokenFlags;
}
