#include "pin/PinBytes.h"

#include <openssl/crypto.h>

namespace {
PinBytes::WipeObserver wipeObserver = nullptr;
}

PinBytes::PinBytes(const wxString& typed)
{
    wxScopedCharBuffer utf8 = typed.utf8_str();
    m_bytes.assign(utf8.data(), utf8.data() + utf8.length());
    // The converted copy is the toolkit's own buffer; it holds the secret too.
    OPENSSL_cleanse(utf8.data(), utf8.length());
}

PinBytes::~PinBytes()
{
    Wipe();
}

void PinBytes::Wipe()
{
    if (m_wiped)
        return;
    // OPENSSL_cleanse cannot be optimised away as a store that nobody reads.
    OPENSSL_cleanse(m_bytes.data(), m_bytes.size());
    m_wiped = true;
    if (wipeObserver)
        wipeObserver(m_bytes.data(), m_bytes.size());
}

void PinBytes::ObserveWipesForTesting(WipeObserver observer)
{
    wipeObserver = observer;
}
