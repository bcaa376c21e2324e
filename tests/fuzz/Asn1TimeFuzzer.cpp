// Bytes as a certificate's validity time: the first byte chooses UTCTime (even) or
// GeneralizedTime (odd), the rest is the time's text, unchecked, as a card's certificate could
// carry it. The conversion to calendar fields and the display text must refuse what they
// cannot read and stay within the years they promise.
#include "cert/ValidityTime.h"

#include <openssl/asn1.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

struct Asn1StringDeleter
{
    void operator()(ASN1_STRING* text) const { ASN1_STRING_free(text); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > 64) {
        return 0;
    }
    const int type = (data[0] & 1) ? V_ASN1_GENERALIZEDTIME : V_ASN1_UTCTIME;
    std::unique_ptr<ASN1_STRING, Asn1StringDeleter> time(ASN1_STRING_type_new(type));
    if (!time || ASN1_STRING_set(time.get(), data + 1, static_cast<int>(size - 1)) != 1) {
        return 0;
    }

    std::tm fields{};
    if (ConvertAsn1Time(time.get(), &fields)) {
        // The promise of the conversion: a UTC moment within 1900 to 9999, fields in range.
        if (fields.tm_year < 0 || fields.tm_year > 9999 - 1900 || fields.tm_mon < 0 ||
            fields.tm_mon > 11 || fields.tm_mday < 1 || fields.tm_mday > 31 || fields.tm_hour < 0 ||
            fields.tm_hour > 23 || fields.tm_min < 0 || fields.tm_min > 59 || fields.tm_sec < 0 ||
            fields.tm_sec > 60) {
            std::abort();
        }
        // Shifts by a day either way, as a time zone's offset does, stay refusable.
        std::tm shifted = fields;
        AdjustCalendarTime(&shifted, -1, 86399);
        FormatValidityTime(fields);
    }
    ValidityText(time.get());
    return 0;
}
