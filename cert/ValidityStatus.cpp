/*
 * Judges a certificate's two validity times against a moment the caller passes in, then words the
 * outcome. JudgeValidity comes first: the ValidityStatus it returns carries the state, the days
 * left and the end, and ValidityLine and ValidityLogLine work from that alone. Calendar fields
 * stay in UTC until a day is printed, when LocalFields moves them to the process's time zone. Page
 * texts go through the translation catalogue, while log texts are plain English literals.
 */
#include "cert/ValidityStatus.h"

#include <array>

#include <wx/intl.h>
#include <wx/translation.h>

namespace {

constexpr long kSecondsPerDay = 24 * 60 * 60;

std::time_t UtcMoment(std::tm fields)
{
    // timegm reads the fields as UTC, where mktime would apply the local zone. It may also
    // normalise the struct it is given, so it works on the by-value copy.
    return timegm(&fields);
}

// The month's name as it follows a day in the display language: Latvian puts a date in the
// locative case ("14. janvārī"), so the names are texts of their own, apart from any other
// use of the month's name.
wxString MonthAfterDay(int month)
{
    // The month counts from 0, as tm_mon does. Each name is a literal in its own call so that
    // message extraction can find it.
    switch (month) {
    case 0:
        return wxGETTEXT_IN_CONTEXT("after a day", "January");
    case 1:
        return wxGETTEXT_IN_CONTEXT("after a day", "February");
    case 2:
        return wxGETTEXT_IN_CONTEXT("after a day", "March");
    case 3:
        return wxGETTEXT_IN_CONTEXT("after a day", "April");
    case 4:
        return wxGETTEXT_IN_CONTEXT("after a day", "May");
    case 5:
        return wxGETTEXT_IN_CONTEXT("after a day", "June");
    case 6:
        return wxGETTEXT_IN_CONTEXT("after a day", "July");
    case 7:
        return wxGETTEXT_IN_CONTEXT("after a day", "August");
    case 8:
        return wxGETTEXT_IN_CONTEXT("after a day", "September");
    case 9:
        return wxGETTEXT_IN_CONTEXT("after a day", "October");
    case 10:
        return wxGETTEXT_IN_CONTEXT("after a day", "November");
    default:
        return wxGETTEXT_IN_CONTEXT("after a day", "December");
    }
}

std::tm LocalFields(const std::tm& utcFields)
{
    // The local day can differ from the UTC one: 22:30 UTC on 14 January is already 15 January two
    // hours east.
    const std::time_t moment = UtcMoment(utcFields);
    std::tm local{};
    localtime_r(&moment, &local);
    return local;
}

// The log is English whatever the display language.
wxString EnglishDayText(const std::tm& utcFields)
{
    static const std::array<const char*, 12> kMonths = {
        "January", "February", "March",     "April",   "May",      "June",
        "July",    "August",   "September", "October", "November", "December"};
    const std::tm local = LocalFields(utcFields);
    return wxString::Format("%d %s %d", local.tm_mday, kMonths.at(local.tm_mon % 12),
                            local.tm_year + 1900);
}

const char* EnglishKindName(CertificateKind kind)
{
    switch (kind) {
    case CertificateKind::Signature:
        return "Signature";
    case CertificateKind::Ciphering:
        return "Ciphering";
    case CertificateKind::Authentication:
        break;
    }
    return "Authentication";
}

} // namespace

std::optional<ValidityStatus> JudgeValidity(const std::optional<std::tm>& notBefore,
                                            const std::optional<std::tm>& notAfter, std::time_t now)
{
    if (!notBefore || !notAfter)
        return std::nullopt;
    ValidityStatus status;
    status.notAfter = *notAfter;
    const std::time_t start = UtcMoment(*notBefore);
    const std::time_t end = UtcMoment(*notAfter);
    // Both ends count as valid: a moment equal to start or end falls through to the last branch.
    if (now < start) {
        status.state = ValidityState::NotYetValid;
    } else if (now > end) {
        status.state = ValidityState::Expired;
    } else {
        status.daysLeft = static_cast<long>((end - now) / kSecondsPerDay);
        // Compares seconds, not daysLeft: with 90 days and one hour to go, 7,779,600 exceeds
        // 7,776,000, so the state is Valid although daysLeft is 90.
        status.state = end - now <= kExpiryWarningDays * kSecondsPerDay ? ValidityState::EndingSoon
                                                                        : ValidityState::Valid;
    }
    return status;
}

bool ValidityWarns(ValidityState state)
{
    return state != ValidityState::Valid;
}

wxString DayText(const std::tm& utcFields)
{
    const std::tm local = LocalFields(utcFields);
    // Named placeholders let a translation reorder the parts. It must keep them spelled exactly,
    // or Replace finds nothing to fill in.
    wxString text = _("{day} {month} {year}");
    text.Replace("{day}", wxString::Format("%d", local.tm_mday));
    text.Replace("{month}", MonthAfterDay(local.tm_mon));
    text.Replace("{year}", wxString::Format("%d", local.tm_year + 1900));
    return text;
}

wxString ValidityLine(const ValidityStatus& status)
{
    switch (status.state) {
    case ValidityState::NotYetValid:
        return _("Not valid yet");
    case ValidityState::Expired:
        return wxString::Format(_("Expired on %s"), DayText(status.notAfter));
    case ValidityState::EndingSoon:
        if (status.daysLeft == 0)
            return _("Warning: expires in less than a day");
        // daysLeft is passed twice: first to pick the plural form, then to fill %ld.
        return wxString::Format(wxPLURAL("Warning: expires in %ld day",
                                         "Warning: expires in %ld days", status.daysLeft),
                                status.daysLeft);
    case ValidityState::Valid:
        break;
    }
    return wxString::Format(
        wxPLURAL("Valid for %ld more day", "Valid for %ld more days", status.daysLeft),
        status.daysLeft);
}

std::optional<wxString> ValidityLogLine(CertificateKind kind, const ValidityStatus& status)
{
    const char* name = EnglishKindName(kind);
    switch (status.state) {
    case ValidityState::Expired:
        return wxString::Format("%s certificate expired on %s", name,
                                EnglishDayText(status.notAfter));
    case ValidityState::EndingSoon:
        // Untranslated, so the plural is made by hand: 1 gives "day", any other count, 0 included,
        // "days".
        return wxString::Format("%s certificate expires in %ld day%s, on %s", name, status.daysLeft,
                                status.daysLeft == 1 ? "" : "s", EnglishDayText(status.notAfter));
    case ValidityState::NotYetValid:
    case ValidityState::Valid:
        break;
    }
    return std::nullopt;
}
