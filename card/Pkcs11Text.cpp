#include "card/Pkcs11Text.h"

wxString FromPaddedUtf8(const CK_UTF8CHAR* field, std::size_t size)
{
    while (size > 0 && field[size - 1] == ' ')
        --size;
    return wxString::FromUTF8(reinterpret_cast<const char*>(field), size);
}
