#include "card/CardReading.h"

#include <vector>

#include <wx/intl.h>
#include <wx/log.h>

#include "card/CardApplications.h"
#include "card/CardGoneAdvice.h"
#include "card/CardGoneAnswers.h"
#include "card/CardReadingReport.h"
#include "card/CertificateObjects.h"
#include "card/CertificateReading.h"
#include "card/Pkcs11Session.h"
#include "card/Pkcs11Text.h"
#include "card/ReturnValueNames.h"

namespace {

// What reading one application came to.
enum class ApplicationRead
{
    Shown,    // at least one of its certificates is on a page
    NotShown, // none is, and the next application is read
    CardGone  // its search failed with an answer that means the card went: nothing more is read
};

// The texts that tell of one application's certificates: English, the box shows the
// translation.
struct ApplicationTexts
{
    const char* noCertificate;
    const char* parsingLogFormat;
    const char* searchFailedLogFormat;
};

// Searches one application's session for certificates and hands them on. A search that
// failed before it found anything says so: "no certificate found" would be untrue of a card
// that went while it was being read. What a search found before it failed is read.
ApplicationRead ReadApplicationCertificates(CK_FUNCTION_LIST_PTR module, CK_SESSION_HANDLE session,
                                            CardReadingReport& report,
                                            const ApplicationTexts& texts)
{
    const CertificateSearch search = FindCertificateObjects(module, session);
    if (search.handles.empty() && search.Failed()) {
        const wxString name = GetReturnValueName(search.rv);
        report.ReportError(
            wxString::Format(_("Error %s occurred while looking for certificates on the card"),
                             name) +
            WhatToDoWhenTheCardWent(search.rv));
        wxLogMessage(texts.searchFailedLogFormat, name);
        return CardMayHaveGone(search.rv) ? ApplicationRead::CardGone : ApplicationRead::NotShown;
    }
    if (search.handles.empty()) {
        report.ReportWarning(wxGetTranslation(texts.noCertificate));
        wxLogMessage("%s", texts.noCertificate);
        return ApplicationRead::NotShown;
    }
    wxLogMessage(texts.parsingLogFormat, static_cast<int>(search.handles.size()));
    return ReadHolderCertificates(module, session, search.handles, report)
               ? ApplicationRead::Shown
               : ApplicationRead::NotShown;
}

const ApplicationTexts kPin1Texts = {
    wxTRANSLATE("No Authentication or Ciphering certificate found on the card"),
    "Parsing %d certificates found on authentication/ciphering slot.",
    "Error %s occurred while looking for certificates on authentication/ciphering slot"};
const ApplicationTexts kPin2Texts = {
    wxTRANSLATE("No Signature certificate found on the card"),
    "Parsing %d certificates found on signature slot.",
    "Error %s occurred while looking for certificates on signature slot"};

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
        const ApplicationRead read =
            ReadApplicationCertificates(module, session.Handle(), report, kPin1Texts);
        if (read == ApplicationRead::CardGone)
            return std::nullopt;
        shown = read == ApplicationRead::Shown;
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
    if (ReadApplicationCertificates(module, session.Handle(), report, kPin2Texts) ==
        ApplicationRead::Shown)
        shown = true;
    return shown ? std::optional<CardConnection>(card) : std::nullopt;
}
