// What one holder certificate shows on its page, and the page it belongs to.
#pragma once

#include <ctime>
#include <optional>

#include <wx/buffer.h>
#include <wx/string.h>

// The values are fixed: other parts of the program index by them. The notebook shows the pages
// in another order (authentication, signature, ciphering).
enum class CertificateKind
{
    Authentication = 0,
    Ciphering = 1,
    Signature = 2,
};

struct CertificateRecord
{
    CertificateKind kind = CertificateKind::Authentication;
    wxString firstName;
    wxString lastName;
    wxString personalNumber;
    wxString authorityName;
    // Display text of the not-before and not-after times; empty when the time is rejected.
    wxString validFrom;
    wxString validTo;
    // The same times as UTC calendar fields, for judging how long the certificate lasts;
    // nullopt when the time is rejected.
    std::optional<std::tm> notBefore;
    std::optional<std::tm> notAfter;
    // The certificate value exactly as read from the card; copies share the bytes.
    wxMemoryBuffer derBytes;
};
