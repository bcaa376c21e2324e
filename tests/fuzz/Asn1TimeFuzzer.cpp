// Bytes as a certificate's validity time: the first byte chooses UTCTime (even) or
// GeneralizedTime (odd), the rest is the time's text, unchecked, as a card's certificate could
// carry it. The conversion to calendar fields and the display text must refuse what they
// cannot read and stay within the years they promise.
#include "InputLengthLimit.h"
#include "cert/ValidityTime.h"

#include <openssl/asn1.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// The encoding's byte and up to 63 characters of a time: the longest a certificate has,
// GeneralizedTime with a fraction and an offset, is far shorter.
constexpr std::size_t kLongestInput = 64;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    LimitInputLength(argc, argv, kLongestInput);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > kLongestInput) {
        return 0;
    }
    // The string lives on the stack and is lent the input's bytes in place: making, filling
    // and freeing one on the heap for every input cost as much as the conversion it carries.
    // Lent rather than copied, the text ends where the input ends, with no terminating NUL
    // behind it, so a read past its end is a read past the fuzzer's buffer, which
    // AddressSanitizer reports. Nothing below writes to it.
    ASN1_STRING time{};
    time.type = (data[0] & 1) ? V_ASN1_GENERALIZEDTIME : V_ASN1_UTCTIME;
    time.data = const_cast<std::uint8_t*>(data + 1);
    time.length = static_cast<int>(size - 1);

    std::tm fields{};
    if (ConvertAsn1Time(&time, &fields)) {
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
    ValidityText(&time);
    return 0;
}
