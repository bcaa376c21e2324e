#pragma once

#include <cstddef>
#include <string_view>

#include <wx/string.h>

#include <p11-kit/pkcs11.h>

// PKCS#11 reports names in fixed-size fields, padded with blanks (some modules pad with NULs).
// The program compares them exactly, after taking the padding off and decoding the UTF-8.
// The field comes from outside code: a name that is not valid UTF-8, or a 64-byte name cut in
// the middle of a character, still gives a name, with U+FFFD standing for each byte that
// cannot be decoded, so readers keep names that tell them apart and a stored preferred
// reader can match them again. A control character (a NUL inside the name, a line break, a
// tab, an escape) becomes U+FFFD as well: the name goes into a log line, the status bar and
// the settings file, where such a character would end the line or the text early.
wxString FromPaddedUtf8(const CK_UTF8CHAR* field, std::size_t size);

// UTF-8 to text, each byte that does not belong to a well-formed character (an overlong form,
// a surrogate, a value beyond U+10FFFF, a sequence cut short) becoming one U+FFFD.
wxString DecodeUtf8Leniently(std::string_view bytes);

// C0 controls, DEL and the C1 controls: none of them is ever part of a name the program shows.
bool IsControlCharacter(wxUniChar character);

// A slot's reader name: its 64-byte description.
inline wxString ReaderName(const CK_SLOT_INFO& info)
{
    return FromPaddedUtf8(info.slotDescription, sizeof info.slotDescription);
}

// A token's 32-byte label.
inline wxString TokenLabel(const CK_TOKEN_INFO& info)
{
    return FromPaddedUtf8(info.label, sizeof info.label);
}
