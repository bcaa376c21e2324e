// The watch: the window follows the card in the reader, put in, taken out or replaced by
// another, without the holder's click. The connection (card/CardConnector.h) looks at the
// readers with calls that send the card no command; the window shows what changed.

#include <wx/app.h>
#include <wx/log.h>

#include "app/SettingsStore.h"
#include "card/ModulePath.h"
#include "card/Pkcs11Module.h"
#include "gui/CardOperationUnderWay.h"
#include "gui/MyKelvaneFrame.h"

namespace {

// A card put in or taken out shows within a second of it, counting the look that sees it: a
// look every 700 ms leaves 300 ms for that look and what follows it. A card put in takes the
// most: OpenSC reads the card inside the look that sees it, then the window reads it as
// Connect does, about 160 ms on the PC/SC bench. Idle, each look costs what the middleware
// spends asking the card stack about every reader (on OpenSC over pcscd, a status request for
// each reader, most of it the system's socket round trips): looking less often costs less.
constexpr int kLookPeriodMilliseconds = 700;

} // namespace

void MyKelvaneFrame::StartFollowingTheCard()
{
    if (!ReadFollowCardReader(*m_config))
        return;
    // The module is made ready without a word to the holder: a module that cannot be loaded
    // or initialised is told at the next card operation, which tries again.
    if (!m_card.ModuleLoaded()) {
        const wxString modulePath(kPkcs11ModulePath);
        bool failed = false;
        {
            // The toolkit logs the dynamic linker's words itself; the connect that tells the
            // failure logs them with it.
            const wxLogNull quiet;
            failed = m_card.LoadModule(modulePath).has_value();
        }
        if (failed)
            return;
        LogModuleLoaded(modulePath);
    }
    if (!m_moduleReady) {
        const CK_RV rv = m_card.InitializeModule();
        if (rv == CKR_OK)
            wxLogMessage("PKCS#11 initialization OK");
        else if (rv != CKR_CRYPTOKI_ALREADY_INITIALIZED)
            return;
        m_moduleReady = true;
    }
    m_following = true;
    m_watchTimer.Start(kLookPeriodMilliseconds);
    LookAtTheReaders();
}

void MyKelvaneFrame::StopFollowingTheCard()
{
    m_following = false;
    m_watchTimer.Stop();
}

void MyKelvaneFrame::HandleWatchTimer(wxTimerEvent&)
{
    LookAtTheReaders();
}

void MyKelvaneFrame::LookAtTheReaders()
{
    // A window rebuilt in another language leaves the old one to go at idle time; only the
    // new one looks, or the two would share out the module's slot events.
    if (!m_following || ModalDialogsOpen::Any() || m_cardOperationsUnderWay > 0 ||
        wxTheApp->IsScheduledForDestruction(this))
        return;
    const CardOperationUnderWay looking(m_cardOperationsUnderWay);
    ShowReaderChange(m_card.FollowReaders());
}

void MyKelvaneFrame::ShowReaderChange(const CardConnector::ReaderChange& change)
{
    using Kind = CardConnector::ReaderChange::Kind;
    switch (change.kind) {
    case Kind::Nothing:
    case Kind::ReadersUnreadable:
        return;
    case Kind::CardTakenOut:
        ResetToNotConnected();
        wxLogMessage("The card was taken out of the reader \"%s\"", change.reader);
        return;
    case Kind::CardReplaced:
        ResetToNotConnected();
        wxLogMessage("Another card was put in the reader \"%s\"", change.reader);
        break;
    case Kind::ConnectionLost:
        ResetToNotConnected();
        wxLogMessage("The card in the reader \"%s\" is no longer the one to show", change.reader);
        break;
    case Kind::CardPutIn:
        break;
    case Kind::SecondCardPutIn:
        wxLogMessage("Another card was put in the reader \"%s\"; the card shown stays",
                     change.reader);
        ShowWarning(this, _("There are several cards inserted.\nEither leave only one card or "
                            "choose the reader to use from the \"Settings\" menu"));
        return;
    }
    ReadTheCardInTheReader(false);
    if (m_card.Connected() && m_notebookMain->GetSelection() == 0)
        m_notebookMain->ChangeSelection(1);
}

bool MyKelvaneFrame::CardShownIsStillInTheReader()
{
    if (!m_following)
        return true;
    using Kind = CardConnector::ReaderChange::Kind;
    const CardConnector::ReaderChange change = m_card.FollowReaders();
    ShowReaderChange(change);
    if (change.kind == Kind::CardReplaced || change.kind == Kind::ConnectionLost) {
        wxLogMessage("The card was changed before the PIN operation, which did not start");
        ShowWarning(this, _("The card was changed. Kelvane now shows the card in the reader."));
        return false;
    }
    return change.kind != Kind::CardTakenOut;
}

void MyKelvaneFrame::HandleMenuFollowCardReader(wxCommandEvent&)
{
    // GTK has turned the check item over before the event: it shows what the holder chose.
    const bool on = m_menuSettings->IsChecked(ID_MENU_FOLLOW_CARD_READER);
    WriteFollowCardReader(*m_config, on);
    wxLogMessage("Follow the card reader = %s", on ? "on" : "off");
    if (on)
        StartFollowingTheCard();
    else
        StopFollowingTheCard();
}
