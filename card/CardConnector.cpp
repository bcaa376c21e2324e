/*
 * Keeps one optional card connection in step with the readers, through a PKCS#11 module it
 * borrows. The module has to be loaded and initialised before discovery, the reader looks or card
 * reading use its function list. Discovery drops a connection that no longer stands and picks a
 * slot, ReadCard turns that slot into a connection, and FollowReaders compares later looks with
 * it. The connection check and the looks share m_watch.
 */
#include "card/CardConnector.h"

#include <set>
#include <utility>

#include "card/CaCertificateReading.h"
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
    // The already-initialised answer goes back unchanged, so a caller has to accept it beside
    // CKR_OK.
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
    // The check stands first so that it runs even with nothing connected, when cardSlot is
    // nullopt; the second test then keeps that case from counting as a drop.
    if (ConnectionStands(m_module.Functions(), m_watch, cardSlot, m_preferredReader) ||
        !m_connection)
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

CardConnector::ReaderChange CardConnector::FollowReaders()
{
    using Kind = ReaderChange::Kind;
    const ReaderView view = m_watch.Look(m_module.Functions());
    if (view.listResult != CKR_OK)
        return {Kind::ReadersUnreadable, wxString(), view.listResult};
    // Events and token changes are asked for before the branches, so a look made while connected
    // takes them too.
    const std::set<CK_SLOT_ID> eventSlots = m_watch.TakeEventSlots();
    const std::set<CK_SLOT_ID> tokenSlots = view.TokenSlots();
    const bool tokensChanged = m_watch.TokenSlotsChanged(tokenSlots);

    if (!m_connection) {
        m_secondCardTold = false;
        // An event alone, in a slot that stays empty, brings nothing to read; a card that
        // could not be read is not read again until something changes.
        if (!tokenSlots.empty() && (tokensChanged || !eventSlots.empty()))
            return {Kind::CardPutIn, wxString(), CKR_OK};
        return {};
    }

    const std::optional<ReaderView::Slot> cardSlot = view.Find(m_connection->cardSlot);
    const wxString reader = cardSlot ? cardSlot->reader : wxString();
    Kind lost = Kind::Nothing;
    // The order decides the answer: an event in slot 4 with no token there is CardTakenOut, the
    // same event with a token present is CardReplaced, and the reader's name matters only when
    // neither applies.
    if (!cardSlot || !cardSlot->tokenPresent)
        lost = Kind::CardTakenOut;
    else if (eventSlots.contains(m_connection->cardSlot))
        lost = Kind::CardReplaced;
    else if (!m_preferredReader.empty() && reader != m_preferredReader)
        lost = Kind::ConnectionLost;
    if (lost != Kind::Nothing) {
        Disconnect();
        m_secondCardTold = false;
        // A card left in another reader is then one that appears: the next look reads it.
        if (lost == Kind::CardTakenOut)
            m_watch.ForgetTokenSlots();
        return {lost, reader, CKR_OK};
    }

    if (!m_preferredReader.empty())
        return {};
    std::optional<wxString> otherReader;
    // Comparing reader names, not slots, keeps the card's own second application from passing for
    // another card; with several other readers the last one listed is named.
    for (const ReaderView::Slot& slot : view.slots)
        if (slot.tokenPresent && slot.reader != reader)
            otherReader = slot.reader;
    if (!otherReader) {
        m_secondCardTold = false;
        return {};
    }
    // The exchange hands back the old flag: false the first time, which goes on to report, then
    // true, which stays quiet until the flag is cleared.
    if (std::exchange(m_secondCardTold, true))
        return {};
    return {Kind::SecondCardPutIn, *otherReader, CKR_OK};
}

bool CardConnector::ReadCard(CK_SLOT_ID slot, CardReadingReport& report)
{
    // The leading :: picks the free function; without it the name would find this member.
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
    // Both slots are compared because one token can serve both PINs: with pin1Slot and pin2Slot
    // both 3, one answer updates both fields. If the token was not asked or the call failed,
    // nullopt replaces the older state.
    if (m_connection->applications.pin1Slot == slot)
        m_connection->pin1TokenFlags = flags;
    if (m_connection->applications.pin2Slot == slot)
        m_connection->pin2TokenFlags = flags;
}

wxString CardConnector::DiagnosticsReport(const DiagnosticsSetting& setting)
{
    return BuildDiagnosticsReport(setting, m_module);
}

std::vector<wxMemoryBuffer> CardConnector::CaCertificates() const
{
    if (!m_connection)
        return {};
    return ReadCaCertificates(Module(), m_connection->applications);
}

CK_FUNCTION_LIST_PTR CardConnector::Module() const
{
    return m_module.IsLoaded() ? m_module.Functions() : nullptr;
}

CK_SLOT_ID CardConnector::PinSlot(PinKind kind) const
{
    // Any kind other than Pin2 gets the PIN1 slot.
    return kind == PinKind::Pin2 ? m_connection->applications.pin2Slot
                                 : m_connection->applications.pin1Slot;
}

std::optional<CK_FLAGS> CardConnector::TokenFlags(PinKind kind) const
{
    return kind == PinKind::Pin2 ? m_connection->pin2TokenFlags : m_connection->pin1TokenFlags;
}
