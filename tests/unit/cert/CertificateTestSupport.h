// Helpers shared by the certificate tests: certificates from the factory as X509 objects,
// and a time zone and C locale set for one test and restored afterwards.
#pragma once

#include "cert/OpenSslPointers.h"
#include "sim-middleware/personalisation/CertificateFactory.h"

#include <wx/string.h>

#include <optional>
#include <string>

// The factory's certificate, decoded; null if either step fails.
X509Ptr MakeX509(const personalisation::CertificateRequest& request);

// UTF-8 bytes of a text, which gtest prints readably on a mismatch.
std::string Utf8(const wxString& text);

class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const char* zone);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> m_previous;
};

class ScopedLocale
{
public:
    explicit ScopedLocale(const char* name);
    ~ScopedLocale();
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

    // False when the system does not have the locale; the previous one then stays in force.
    bool IsSet() const { return m_set; }

private:
    std::string m_previous;
    bool m_set;
};
