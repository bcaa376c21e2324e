#include "gui/WipeString.h"

#include <openssl/crypto.h>

void WipeString(wxString& text)
{
    // The string keeps its characters in one buffer of its own (no sharing between copies),
    // which OPENSSL_cleanse overwrites in a way the compiler does not drop.
    const wxStringCharType* characters = text.wx_str();
    OPENSSL_cleanse(const_cast<wxStringCharType*>(characters),
                    text.length() * sizeof(wxStringCharType));
    text.clear();
}
