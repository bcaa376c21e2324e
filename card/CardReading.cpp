#include "card/CardReading.h"

#include <vector>

#include <wx/intl.h>
#include <wx/log.h>

#include "card/CardApplications.h"
#include "card/CardGoneAdvice.h"
#include "card/CardReadingReport.h"
#include "card/CertificateObjects.h"
#include "card/CertificateReading.h"
#include "card/Pkcs11Session.h"
#include "card/Pkcs11Text.h"
#include "card/ReturnValueNames.h"

namespace {

// Searches one application's session for certificates and hands them on; true when one was
// shown. Messages are the English texts; the box shows the translation.
bool ReadApplicationCertificates(CK_FUNCTION_LIST_PTR module, CK_SESSION_HANDLE session,
                                 CardReadingReport& report, const wxString& noCertificateMessage,
                                 const wxString& parsingLogFormat)
{
    const std::vector<CK_OBJECT_HANDLE> handles = FindCertificateObjects(module, session);
    if (handles.empty()) {
        report.ReportWarning(wxGetTranslation(noCertificateMessage));
        wxLogMessage("%s", noCertificateMessage);
        return false;
    }
    wxLogMessage(parsingLogFormat, static_cast<int>(handles.size()));
    return ReadHolderCertificates(module, session, handles, report);
}

} // namespace

std::optional<CardConnection> ReadCard(CK_FUNCTION_LIST_PTR module, CK_SLOT_ID slot,
                                       CardReadingReport& report)
{
    CK_SLOT_INFO slotInfo{};
    CK_RV rv = module->C_GetSlotInfo(slot, &slotInfo);
    if (rv != CKR_OK) {
        report.ReportError(wxString::Format(_("Error %s occured while reading card information"),
                                            GetReturnValueName(rv)) +
                           WhatToDoWhenTheCardWent(rv));
        wxLogMessage("Error %s occured while reading slot %d information", GetReturnValueName(rv),
                     static_cast<int>(slot));
        return std::nullopt;
    }
    const wxString readerName = ReaderName(slotInfo);
    wxLogMessage("Reading content of the card on reader \"%s\"", readerName);

    CK_TOKEN_INFO tokenInfo{};
    rv = module->C_GetTokenInfo(slot, &tokenInfo);
    if (rv != CKR_OK) {
        report.ReportError(wxString::Format(_("Error %s occured while reading card information"),
                                            GetReturnValueName(rv)) +
                           WhatToDoWhenTheCardWent(rv));
        wxLogMessage("Error %s occured while reading token information on slot %d",
                     GetReturnValueName(rv), static_cast<int>(slot));
        return std::nullopt;
    }
    const wxString label = TokenLabel(tokenInfo);
    wxLogMessage("Token Label = %s", label);

    // The PIN operations act on the same slots once the card is connected.
    CardConnection card{slot, LocateCardApplications(module, slot, readerName, label), std::nullopt,
                        std::nullopt};
    // The token just asked is one of the two applications; the other one's state comes with
    // its label below.
    if (card.applications.pin1Slot == slot)
        card.pin1TokenFlags = tokenInfo.flags;
    if (card.applications.pin2Slot == slot)
        card.pin2TokenFlags = tokenInfo.flags;
    if (!card.applications.Separate())
        wxLogMessage("The token is alone on its reader: all of its certificates are read as the "
                     "card's one application");

    bool shown = false;
    wxLogMessage("Looking for Authentication/Ciphering certificate(s)");
    {
        Pkcs11Session session(module);
        rv = session.Open(card.applications.pin1Slot);
        if (rv != CKR_OK) {
            report.ReportError(
                wxString::Format(_("Error %s occured while opening a session on the smart card"),
                                 GetReturnValueName(rv)) +
                WhatToDoWhenTheCardWent(rv));
            return std::nullopt;
        }
        shown = ReadApplicationCertificates(
            module, session.Handle(), report,
            wxTRANSLATE("No Authentication or Ciphering certificate found on the card"),
            "Parsing %d certificates found on authentication/ciphering slot.");
    }
    if (!card.applications.Separate())
        return shown ? std::optional<CardConnection>(card) : std::nullopt;

    wxLogMessage("Looking for Signature certificate");
    CK_TOKEN_INFO signatureTokenInfo{};
    if (module->C_GetTokenInfo(card.applications.pin2Slot, &signatureTokenInfo) == CKR_OK) {
        wxLogMessage("Token Label = %s", TokenLabel(signatureTokenInfo));
        card.pin2TokenFlags = signatureTokenInfo.flags;
    }

    Pkcs11Session session(module);
    rv = session.Open(card.applications.pin2Slot);
    if (rv != CKR_OK) {
        report.ReportError(
            wxString::Format(_("Error \"%s\" occured while opening a session on the smart card"),
                             GetReturnValueName(rv)) +
            WhatToDoWhenTheCardWent(rv));
        wxLogMessage("Error \"%s\" occured while opening a session on signature slot",
                     GetReturnValueName(rv));
        return shown ? std::optional<CardConnection>(card) : std::nullopt;
    }
    if (ReadApplicationCertificates(module, session.Handle(), report,
                                    wxTRANSLATE("No Signature certificate found on the card"),
                                    "Parsing %d certificates found on signature slot."))
        shown = true;
    return shown ? std::optional<CardConnection>(card) : std::nullopt;
}
