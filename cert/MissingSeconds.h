// Validity times written without their seconds ("1203051407Z" for 14:07 on 5 March 2012).
// The time types allow it, and certificates were issued that way, though DER and the
// certificate profile ask for the seconds. OpenSSL up to 3.2 (Debian 12's 3.0) read such a time
// as 14:07:00; from 3.3 on (Debian 13's 3.5) it refuses one that ends in Z, in ASN1_TIME_check
// and in decoding the whole certificate, by its length alone. Kelvane reads them as before, on
// any OpenSSL, by writing the seconds in as "00" before OpenSSL sees them.
#pragma once

#include <openssl/asn1.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

// Where the seconds belong in a text of the time type (V_ASN1_UTCTIME or
// V_ASN1_GENERALIZEDTIME) that ends right after its minutes: the digits up to the minutes, then
// "Z" or a sign and four characters, and nothing else. nullopt for any other text, the seconds
// there or not a time of that layout; what it does have is left for OpenSSL to judge.
std::optional<std::size_t> MissingSecondsAt(int type, std::string_view text);

// A time as OpenSSL reads it on every version: with "00" written in where the seconds are
// missing, the time itself otherwise. Holds the completed copy itself, without allocating, so it
// stays where it was made.
class TimeWithSeconds
{
public:
    explicit TimeWithSeconds(const ASN1_TIME* time);
    TimeWithSeconds(const TimeWithSeconds&) = delete;
    TimeWithSeconds& operator=(const TimeWithSeconds&) = delete;

    const ASN1_TIME* Get() const { return m_time; }

private:
    // A GeneralizedTime with a differential, the longest time that can lack its seconds, with
    // them written in.
    std::array<unsigned char, 19> m_text{};
    ASN1_STRING m_completed{};
    const ASN1_TIME* m_time;
};

// A copy of the DER certificate whose validity times have "00" written in where their seconds
// are missing, the lengths around them grown to match; the rest, up to the end of the
// certificate, byte for byte. Empty when no time lacks its seconds or the bytes do not have a
// certificate's layout up to its validity. The signature no longer covers the copy: it is for
// reading what the certificate says, and the card's own bytes stay what is exported.
std::vector<unsigned char> WithValiditySeconds(const void* der, std::size_t length);
