// How long a certificate lasts, judged against a moment, and the line a certificate page
// and the activity log give it.
#pragma once

#include <ctime>
#include <optional>

#include <wx/string.h>

#include "cert/CertificateRecord.h"

// From this many days before its end a certificate's line warns.
inline constexpr long kExpiryWarningDays = 90;

enum class ValidityState
{
    NotYetValid,
    Valid,
    EndingSoon, // within kExpiryWarningDays of its end
    Expired,
};

struct ValidityStatus
{
    ValidityState state = ValidityState::Valid;
    // Whole days from the moment to the end, counted down (a certificate ending in 30 hours
    // has 1 day left); 0 for a certificate that is not valid now.
    long daysLeft = 0;
    // The end, in UTC calendar fields.
    std::tm notAfter{};
};

// The certificate's state at the moment. Nullopt when a validity time is unknown (the card
// gave one that cannot be read): nothing is said then.
std::optional<ValidityStatus> JudgeValidity(const std::optional<std::tm>& notBefore,
                                            const std::optional<std::tm>& notAfter,
                                            std::time_t now);

// Whether the line draws attention: the holder must act, or cannot use the certificate.
bool ValidityWarns(ValidityState state);

// The page's line, in the display language: "Valid for 742 more days", "Warning: expires in
// 23 days", "Expired on 14 January 2029", "Not valid yet".
wxString ValidityLine(const ValidityStatus& status);

// The activity log's line for a certificate that has expired or ends within the warning
// days, in English; nullopt for any other.
std::optional<wxString> ValidityLogLine(CertificateKind kind, const ValidityStatus& status);

// A day as the holder reads it, in the local time zone: "14 January 2029", in Latvian
// "2029. gada 14. janvārī".
wxString DayText(const std::tm& utcFields);
