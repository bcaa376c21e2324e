#pragma once

#include <cstddef>

#include <wx/string.h>

#include <p11-kit/pkcs11.h>

// PKCS#11 reports names in fixed-size fields padded with blanks. The program compares them
// exactly, after taking the padding off and decoding the UTF-8.
wxString FromPaddedUtf8(const CK_UTF8CHAR* field, std::size_t size);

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
