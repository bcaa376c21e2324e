/*
 * Builds decoded certificates for the tests and switches the process's time zone and locale for
 * the lifetime of an object. Both settings are global, so nested objects must end in reverse
 * order.
 */
#include "CertificateTestSupport.h"

#include "cert/CertificateDecoding.h"

#include <clocale>
#include <cstdlib>
#include <ctime>

X509Ptr MakeX509(const personalisation::CertificateRequest& request)
{
    const std::vector<unsigned char> der = personalisation::MakeCertificate(request);
    return DecodeCertificate(der.data(), der.size());
}

std::string Utf8(const wxString& text)
{
    return text.utf8_string();
}

ScopedTimeZone::ScopedTimeZone(const char* zone)
{
    if (const char* previous = std::getenv("TZ")) {
        // Copied, because setenv may invalidate the pointer from getenv.
        m_previous = previous;
    }
    setenv("TZ", zone, 1);
    // localtime_r need not look at TZ again by itself.
    tzset();
}

ScopedTimeZone::~ScopedTimeZone()
{
    if (m_previous) {
        setenv("TZ", m_previous->c_str(), 1);
    } else {
        // An unset TZ differs from an empty one, so it is removed again.
        unsetenv("TZ");
    }
    tzset();
}

ScopedLocale::ScopedLocale(const char* name) : m_previous(std::setlocale(LC_ALL, nullptr))
{
    m_set = std::setlocale(LC_ALL, name) != nullptr;
}

ScopedLocale::~ScopedLocale()
{
    std::setlocale(LC_ALL, m_previous.c_str());
}
