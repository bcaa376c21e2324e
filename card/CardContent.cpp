// Reading the card in a chosen slot: its PIN1 application (authentication and ciphering
// certificates) and its PIN2 application (signature certificate), one session at a time; or
// a token alone on its reader, as one application.

#include <wx/log.h>

#include "card/CardApplications.h"
#include "card/CertificateObjects.h"
#include "card/Cryptoki.h"
#include "card/Pkcs11Session.h"
#include "card/Pkcs11Text.h"
#include "card/ReturnValueNames.h"
#include "gui/MyKelvaneFrame.h"

// Leaves its outcome in m_connection instead of returning it: ReadSlotCertificates sets the
// member, and the early returns here leave it as it was. ProcessCardReading calls this once
// InitializePkcs11Module has succeeded, and looks at m_connection afterwards to decide whether to
// show the reader as connected.
void MyKelvaneFrame::ParseCardContent(CK_SLOT_ID slot)
{
    CK_FUNCTION_LIST_PTR module = m_cryptokiRef->m_functionList;

    CK_SLOT_INFO slotInfo{};
    CK_RV rv = module->C_GetSlotInfo(slot, &slotInfo);
    if (rv != CKR_OK) {
        ShowError(this, FormatMessageText(_("Error %s occured while reading card information"),
                                          GetReturnValueName(rv)));
        wxLogMessage("Error %s occured while reading slot %d information", GetReturnValueName(rv),
                     static_cast<int>(slot));
        return;
    }
    const wxString readerName = ReaderName(slotInfo);
    wxLogMessage("Reading content of the card on reader \"%s\"", readerName);

    CK_TOKEN_INFO tokenInfo{};
    rv = module->C_GetTokenInfo(slot, &tokenInfo);
    if (rv != CKR_OK) {
        ShowError(this, FormatMessageText(_("Error %s occured while reading card information"),
                                          GetReturnValueName(rv)));
        wxLogMessage("Error %s occured while reading token information on slot %d",
                     GetReturnValueName(rv), static_cast<int>(slot));
        return;
    }
    const wxString label = TokenLabel(tokenInfo);
    wxLogMessage("Token Label = %s", label);

    // The PIN operations act on the same slots once the card is connected.
    const CardApplications applications = LocateCardApplications(module, slot, readerName, label);
    // Only a candidate so far: it becomes m_connection once an application's certificates have
    // been parsed. The two token flag members are given no value here, so they start as nullopt.
    const CardConnection card{slot, applications};
    if (!applications.Separate())
        wxLogMessage("The token is alone on its reader: all of its certificates are read as the "
                     "card's one application");

    wxLogMessage("Looking for Authentication/Ciphering certificate(s)");
    {
        // The braces end this session object before the one for the signature application is made,
        // so the two do not exist together. A failed open leaves the whole function, and the
        // signature application is then not tried either.
        Pkcs11Session session(module);
        rv = session.Open(applications.pin1Slot);
        if (rv != CKR_OK) {
            ShowError(this, FormatMessageText(
                                _("Error %s occured while opening a session on the smart card"),
                                GetReturnValueName(rv)));
            return;
        }
        ReadSlotCertificates(
            card, session.Handle(),
            wxTRANSLATE("No Authentication or Ciphering certificate found on the card"),
            "Parsing %d certificates found on authentication/ciphering slot.");
    }

    // A lone token has the same slot in both fields, so going on would read the same certificates
    // a second time.
    if (!applications.Separate())
        return;

    wxLogMessage("Looking for Signature certificate");
    CK_TOKEN_INFO signatureTokenInfo{};
    // The label is wanted for the log alone, so a failed call is passed over and the session below
    // is still tried.
    if (module->C_GetTokenInfo(applications.pin2Slot, &signatureTokenInfo) == CKR_OK)
        wxLogMessage("Token Label = %s", TokenLabel(signatureTokenInfo));

    Pkcs11Session session(module);
    rv = session.Open(applications.pin2Slot);
    if (rv != CKR_OK) {
        ShowError(this, FormatMessageText(
                            _("Error \"%s\" occured while opening a session on the smart card"),
                            GetReturnValueName(rv)));
        wxLogMessage("Error \"%s\" occured while opening a session on signature slot",
                     GetReturnValueName(rv));
        return;
    }
    ReadSlotCertificates(card, session.Handle(),
                         wxTRANSLATE("No Signature certificate found on the card"),
                         "Parsing %d certificates found on signature slot.");
}

void MyKelvaneFrame::ReadSlotCertificates(const CardConnection& card, CK_SESSION_HANDLE session,
                                          const wxString& noCertificateMessage,
                                          const wxString& parsingLogFormat)
{
    const std::vector<CK_OBJECT_HANDLE> handles =
        FindCertificateObjects(m_cryptokiRef->m_functionList, session);
    // FindCertificateObjects also returns an empty list when the search cannot start, so that case
    // gets the same warning as a card without certificates.
    if (handles.empty()) {
        // The callers mark the text with wxTRANSLATE, which leaves it in English; the lookup
        // happens here for the box, while the log keeps the English.
        ShowWarning(this, wxGetTranslation(noCertificateMessage));
        wxLogMessage("%s", noCertificateMessage);
        return;
    }
    wxLogMessage(parsingLogFormat, static_cast<int>(handles.size()));
    // Assigned on success and not cleared otherwise: when the second application yields nothing,
    // the connection set by the first remains.
    if (ParseCertificates(session, handles))
        m_connection = card;
}
