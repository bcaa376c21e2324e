#pragma once

#include <optional>
#include <vector>

#include <wx/buffer.h>
#include <wx/string.h>

#include <p11-kit/pkcs11.h>

#include "card/CardConnection.h"
#include "card/PinKind.h"
#include "card/ReaderWatch.h"
#include "card/SlotChoice.h"

class CardReadingReport;
class Pkcs11Module;
struct DiagnosticsSetting;
struct ModuleLoadFailure;

// The main window's way to the card: the middleware's module (the application's, lent for
// the window's life), the reader the holder prefers, and the card connected, if any. It makes
// every module call of the connect sequence, the reader choice and the tries' refresh, and
// answers what happened; it shows nothing and tells the holder nothing, which is the window's
// part. Card reading writes its log lines and hands its boxes to the report as they come.
class CardConnector
{
public:
    CardConnector(Pkcs11Module& module, wxString preferredReader);

    CardConnector(const CardConnector&) = delete;
    CardConnector& operator=(const CardConnector&) = delete;

    // Opens the module at path; nullopt when it is ready for calls.
    std::optional<ModuleLoadFailure> LoadModule(const wxString& path);
    bool ModuleLoaded() const;
    // C_Initialize's answer. A library that is ready (CKR_OK, or already initialised) is
    // then asked for its slots once: some middleware builds its reader list on the first
    // slot query, and the answer is not needed.
    CK_RV InitializeModule();

    // Lets go a connection whose card was removed or re-inserted, or whose reader is no longer
    // the preferred one; true when one was let go. Drains the module's slot events either way.
    bool DropStaleConnection();

    // What card discovery found: whether a connection was let go on the way, and the slot to
    // read, or why none; no choice when the connected card stands and is still the one to show.
    struct Discovery
    {
        bool droppedConnection = false;
        std::optional<SlotChoice> choice;
    };
    // The connection check, then the choice of the card to read when there is none to keep.
    Discovery DiscoverCard();

    // What one look at the readers (card/ReaderWatch.h) found changed since the previous one.
    struct ReaderChange
    {
        enum class Kind
        {
            Nothing,
            CardTakenOut,      // the connected card's token is gone; the connection was let go
            CardReplaced,      // its slot saw an event and holds a token again: let go too
            ConnectionLost,    // it no longer stands for another reason the check knows: let go
            CardPutIn,         // while none is connected, the tokens in the readers changed
            SecondCardPutIn,   // with no reader preferred, a card is in another reader too
            ReadersUnreadable, // the module could not list its slots; rv says why
        };
        Kind kind = Kind::Nothing;
        // The reader of the connection let go, or of the second card.
        wxString reader;
        CK_RV rv = CKR_OK;
    };
    // One look of the watch, with calls that send no card a command, and the connection let
    // go when it no longer stands. A second card is told once, until it is taken out.
    ReaderChange FollowReaders();

    // Reads the card in slot (see card/CardReading.h) and connects to it when at least one
    // certificate was shown; true then. A card that shows none leaves nothing connected.
    bool ReadCard(CK_SLOT_ID slot, CardReadingReport& report);
    // Lets the connection go, as every dropped connection does.
    void Disconnect() { m_connection.reset(); }

    // The connected card's reader as the module names it now; nullopt when not connected or
    // the module cannot tell.
    std::optional<wxString> ConnectedReaderName() const;
    // The readers the module knows, for the holder to choose from (see card/ReaderList.h).
    std::vector<wxString> ReaderNames() const;

    const wxString& PreferredReader() const { return m_preferredReader; }
    // Takes effect at the next discovery: nothing is read or let go here.
    void SetPreferredReader(const wxString& reader) { m_preferredReader = reader; }

    // Asks the token of the PIN's application for its flags once more, after a PIN operation.
    // A slot the operation found on another reader holds another card, whose state is not
    // this card's: the PIN's state is then unknown. A token alone on its reader holds both
    // PINs' state. Only while connected.
    void RefreshTokenFlags(PinKind kind, bool pinSlotOnCardReader);

    // The CA certificates the connected card holds (card/CaCertificateReading.h), read now;
    // none when not connected.
    std::vector<wxMemoryBuffer> CaCertificates() const;
    // The report of the program, the module and the cards (see card/DiagnosticsReport.h).
    wxString DiagnosticsReport(const DiagnosticsSetting& setting);

    // What the PIN operations act on. The function list, or null before the module is loaded.
    CK_FUNCTION_LIST_PTR Module() const;
    bool Connected() const { return m_connection.has_value(); }
    // The connected card; none when not connected.
    const std::optional<CardConnection>& Connection() const { return m_connection; }
    // The slot card discovery chose, and the slot of the PIN's application as card reading
    // found it; only while connected.
    CK_SLOT_ID CardSlot() const { return m_connection->cardSlot; }
    CK_SLOT_ID PinSlot(PinKind kind) const;
    // The state of the PIN and its PUK as the token's flags tell it; nullopt when the token
    // was not asked or could not tell. Only while connected.
    std::optional<CK_FLAGS> TokenFlags(PinKind kind) const;

private:
    Pkcs11Module& m_module;
    wxString m_preferredReader;
    // Its PIN applications (see card/CardApplications.h) are usually the card's slot and the
    // next, the other way round on a card that lists its signature application first, and
    // both the card's slot for a token alone on its reader.
    std::optional<CardConnection> m_connection;
    // The slot events and token slots the looks saw, between the watch and the check.
    ReaderWatch m_watch;
    // Whether the second card in another reader was told, so it is told only once.
    bool m_secondCardTold = false;
};
