/*
 * Turns the fixed-size byte fields of a PKCS#11 module into text that can be shown and compared.
 * FromPaddedUtf8 strips the padding, decodes what is left leniently, then replaces control
 * characters. The decoder takes one character at a time and steps over a bad byte alone, so it
 * ends on any input.
 */
#include "card/Pkcs11Text.h"

namespace {

constexpr wxUint32 kReplacementCharacter = 0xFFFD;

// The length of the well-formed character that starts the bytes, and its code point; 0 when
// the first byte starts none. The ranges are those of the Unicode standard's table of
// well-formed UTF-8 byte sequences, so overlong forms and surrogates are refused.
std::size_t DecodeCharacter(std::string_view bytes, char32_t& codePoint)
{
    const auto byte = [&](std::size_t index) { return static_cast<unsigned char>(bytes[index]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }

    std::size_t length = 0;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        // These leads narrow the range of the second byte only: E0 80 would be an overlong form,
        // ED A0 a surrogate.
        if (lead == 0xE0)
            secondLow = 0xA0;
        else if (lead == 0xED)
            secondHigh = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        if (lead == 0xF0)
            secondLow = 0x90;
        else if (lead == 0xF4)
            secondHigh = 0x8F;
    } else {
        return 0;
    }
    // Must come before the loop, which reads up to length bytes without looking at the size.
    if (bytes.size() < length)
        return 0;

    for (std::size_t index = 1; index < length; ++index) {
        const unsigned char low = index == 1 ? secondLow : 0x80;
        const unsigned char high = index == 1 ? secondHigh : 0xBF;
        if (byte(index) < low || byte(index) > high)
            return 0;
        // Each further byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        codePoint = (codePoint << 6) | (byte(index) & 0x3F);
    }
    return length;
}

} // namespace

bool IsControlCharacter(wxUniChar character)
{
    const wxUint32 codePoint = character.GetValue();
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
}

wxString DecodeUtf8Leniently(std::string_view bytes)
{
    wxString text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        char32_t codePoint = 0;
        const std::size_t length = DecodeCharacter(bytes, codePoint);
        if (length == 0) {
            text += wxUniChar(kReplacementCharacter);
            // Only one byte is dropped, so a good character right after a broken one survives: E2
            // 82 41 gives two U+FFFD and then A.
            bytes.remove_prefix(1);
        } else {
            text += wxUniChar(static_cast<wxUint32>(codePoint));
            bytes.remove_prefix(length);
        }
    }
    return text;
}

wxString FromPaddedUtf8(const CK_UTF8CHAR* field, std::size_t size)
{
    // The padding goes first, since the last loop would turn padding NULs into U+FFFD. A field of
    // nothing but padding gives an empty text.
    while (size > 0 && (field[size - 1] == ' ' || field[size - 1] == '\0'))
        --size;
    wxString text =
        DecodeUtf8Leniently(std::string_view(reinterpret_cast<const char*>(field), size));
    for (auto character = text.begin(); character != text.end(); ++character) {
        if (IsControlCharacter(*character))
            *character = wxUniChar(kReplacementCharacter);
    }
    return text;
}
