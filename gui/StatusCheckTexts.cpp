/*
 * Turns the result of a certificate status check into translated sentences. StatusCheckOutcomeText
 * words the verdict and draws on the private helpers for a time, a revocation reason or the cause
 * of a failure. StatusCheckChainText separately words what was found about the issuer. The
 * functions keep no state and work from their arguments alone.
 */
#include "gui/StatusCheckTexts.h"

#include <wx/intl.h>

#include <openssl/ocsp.h>

#include "cert/ValidityTime.h"

namespace {

wxString MomentText(std::time_t moment)
{
    // gmtime_r fills this local buffer in UTC, whatever the computer's time zone: a moment of 0
    // becomes midnight on 1 January 1970. It returns null when the year does not fit its field,
    // and the text is then empty.
    std::tm fields{};
    if (gmtime_r(&moment, &fields) == nullptr)
        return wxString();
    return wxString(FormatValidityTime(fields));
}

wxString ReasonText(int reason)
{
    // The reason is a plain int, so values without a case must be expected: 1 gives "key
    // compromise", while 7 or -1 matches nothing and ends at "none given".
    switch (reason) {
    case OCSP_REVOKED_STATUS_UNSPECIFIED:
        return _("unspecified");
    case OCSP_REVOKED_STATUS_KEYCOMPROMISE:
        return _("key compromise");
    case OCSP_REVOKED_STATUS_CACOMPROMISE:
        return _("CA compromise");
    case OCSP_REVOKED_STATUS_AFFILIATIONCHANGED:
        return _("affiliation changed");
    case OCSP_REVOKED_STATUS_SUPERSEDED:
        return _("superseded");
    case OCSP_REVOKED_STATUS_CESSATIONOFOPERATION:
        return _("cessation of operation");
    case OCSP_REVOKED_STATUS_CERTIFICATEHOLD:
        return _("certificate hold");
    case OCSP_REVOKED_STATUS_REMOVEFROMCRL:
        return _("remove from CRL");
    case 9:
        return _("privilege withdrawn");
    case 10:
        return _("attribute authority compromise");
    default:
        break;
    }
    return _("none given");
}

wxString FailureText(CheckFailure failure)
{
    switch (failure) {
    case CheckFailure::NoResponderNamed:
        return _("no responder named");
    case CheckFailure::IssuerNotFound:
        return _("issuer not found");
    case CheckFailure::ResponderUnreachable:
        return _("the responder could not be reached");
    case CheckFailure::NoAnswerInTime:
        return _("no answer in time");
    case CheckFailure::NotSignedByIssuer:
        return _("an answer not signed by the issuer");
    case CheckFailure::AnswerTooOld:
        return _("an answer too old");
    case CheckFailure::Cancelled:
        return _("cancelled");
    case CheckFailure::CouldNotStart:
        return _("the check could not start");
    // None shares the general wording, so a result marked as unchecked but without a cause still
    // yields a full sentence.
    case CheckFailure::None:
    case CheckFailure::NotAValidAnswer:
        break;
    }
    return _("not a valid answer");
}

} // namespace

wxString StatusCheckOutcomeText(const StatusCheckResult& result)
{
    // Each state has its own case and there is no default, so a compiler that warns about
    // unhandled enumerators can point here when one is added. CouldNotCheck leaves the switch for
    // the last return.
    switch (result.state) {
    case RevocationState::Good:
        return wxString::Format(_("Good (checked at %s on %s)"),
                                wxString::FromUTF8(result.responder), MomentText(result.checkedAt));
    case RevocationState::Revoked:
        return wxString::Format(_("Revoked on %s, reason %s"), MomentText(result.revokedAt),
                                ReasonText(result.revocationReason));
    case RevocationState::Unknown:
        return _("Unknown to the issuer");
    case RevocationState::CouldNotCheck:
        break;
    }
    return wxString::Format(_("Could not check: %s"), FailureText(result.failure));
}

wxString StatusCheckChainText(const ChainFindings& chain)
{
    wxString issuer;
    switch (chain.issuerSource) {
    case IssuerSource::None:
        // Without an issuer there is no key to verify with and no chain to follow, so the two
        // findings below are left out as well.
        return wxString();
    case IssuerSource::Card:
        issuer = _("Issuer: the CA certificate on the card.");
        break;
    case IssuerSource::Fetched:
        issuer = wxString::Format(_("Issuer: fetched from %s."),
                                  wxString::FromUTF8(chain.issuerAddress));
        break;
    case IssuerSource::TrustStore:
        issuer = _("Issuer: found among the certificates this computer trusts.");
        break;
    }
    const wxString signature =
        chain.signatureVerifies ? _("The certificate's signature verifies with the issuer's key.")
                                : _("The certificate's signature does not verify with the "
                                    "issuer's key.");
    const wxString root = chain.leadsToTrustedRoot
                              ? _("The issuer leads to a root this computer trusts.")
                              : _("The issuer does not lead to a root this computer trusts.");
    // Three lines with no line break after the last; the signature and root lines are chosen
    // independently of each other.
    return issuer + "\n" + signature + "\n" + root;
}
