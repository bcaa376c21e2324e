#pragma once

#include <cstddef>
#include <vector>

#include <wx/string.h>

#include <p11-kit/pkcs11.h>

// A typed PIN or PUK as the module takes it: the UTF-8 bytes of the digits, with their
// length and no terminator. The bytes are overwritten as soon as Wipe() is called, and at
// the latest when the object goes, so that the secret does not linger in freed memory.
class PinBytes
{
public:
    explicit PinBytes(const wxString& typed);
    ~PinBytes();

    PinBytes(const PinBytes&) = delete;
    PinBytes& operator=(const PinBytes&) = delete;

    CK_UTF8CHAR_PTR Data() { return m_bytes.data(); }
    CK_ULONG Length() const { return static_cast<CK_ULONG>(m_bytes.size()); }

    // Overwrites the bytes; the length stays, the content is gone.
    void Wipe();

    // Lets a test see each wipe: where the bytes were and what they hold right after it.
    using WipeObserver = void (*)(const CK_UTF8CHAR* bytes, std::size_t length);
    static void ObserveWipesForTesting(WipeObserver observer);

private:
    std::vector<CK_UTF8CHAR> m_bytes;
    bool m_wiped = false;
};
