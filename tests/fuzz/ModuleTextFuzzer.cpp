// Bytes as a name the module hands over in one of its fixed-width, blank-padded fields: the
// first byte chooses the field (even: a slot's 64-byte reader name, odd: a token's 32-byte
// label) and its padding (bit 1 clear: blanks, set: NULs), the rest is what the module wrote
// before the padding. The text the program makes of it goes into the window, the log and, for
// a reader, the settings file, and a stored reader must match the same reader again after a
// restart. So beyond "no crash" the target holds the text to what those places need:
//   - at most one character for each byte of the field, none of them a control character or
//     a surrogate, and no blank at its end;
//   - a name that is well-formed UTF-8 without control characters comes through unchanged,
//     and one that is not shows at least one U+FFFD; character by character, the text is the
//     bytes' characters, with U+FFFD for each control character and each byte that starts
//     no character;
//   - the text put back into a field as a module would (UTF-8, padded) reads as itself;
//   - a reader's text is one the settings accept as a reader name, and chosen as the
//     preferred reader, kept in the settings file and read back at the next start, it is the
//     same text.
#include "InputLengthLimit.h"
#include "app/SettingsStore.h"
#include "card/Pkcs11Text.h"
#include "card/PreferredReaderSetting.h"

#include <wx/fileconf.h>
#include <wx/init.h>
#include <wx/log.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include <stdlib.h>

namespace {

constexpr wxUint32 kReplacementCharacter = 0xFFFD;

// Stops the run with the failed property's name on stderr, which libFuzzer shows beside the
// input that broke it.
void Require(bool holds, const char* property)
{
    if (!holds) {
        std::fprintf(stderr, "module text: %s\n", property);
        std::abort();
    }
}

bool HasControlCharacter(const wxString& text)
{
    // Spelt out here rather than taken from the program, so that a change to the program's
    // idea of a control character is caught too.
    return std::any_of(text.begin(), text.end(), [](wxUniChar character) {
        const wxUint32 codePoint = character.GetValue();
        return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
    });
}

bool HasReplacementCharacter(const wxString& text)
{
    return text.Find(wxUniChar(kReplacementCharacter)) != wxNOT_FOUND;
}

bool IsScalarValues(const wxString& text)
{
    return std::all_of(text.begin(), text.end(), [](wxUniChar character) {
        const wxUint32 codePoint = character.GetValue();
        return codePoint <= 0x10FFFF && (codePoint < 0xD800 || codePoint > 0xDFFF);
    });
}

// The proper UTF-8 form of one character.
std::string Utf8Of(wxUniChar character)
{
    // The string must outlive the buffer: the toolkit keeps the conversion inside it.
    const wxString text(character);
    const wxScopedCharBuffer bytes = text.utf8_str();
    return std::string(bytes.data(), bytes.length());
}

// The length of the character the bytes start with, in its one proper UTF-8 form; 0 when they
// start with none. Told by the toolkit's decoder, kept to forms that encode back the same.
std::size_t CharacterAtStart(std::string_view bytes)
{
    for (std::size_t length = 1; length <= 4 && length <= bytes.size(); ++length) {
        const wxString one = wxString::FromUTF8(bytes.data(), length);
        if (one.length() == 1 && IsScalarValues(one) && Utf8Of(one[0]) == bytes.substr(0, length))
            return length;
    }
    return 0;
}

// The shown text against the bytes, character by character: a character other than U+FFFD is
// the bytes' next character; U+FFFD stands for a U+FFFD the bytes hold, for a control
// character, or for one byte that starts no character.
bool MatchesBytes(const wxString& shown, std::string_view bytes)
{
    for (wxUniChar character : shown) {
        const std::size_t length = CharacterAtStart(bytes);
        if (character.GetValue() != kReplacementCharacter) {
            const std::string expected = Utf8Of(character);
            if (!bytes.starts_with(expected))
                return false;
            bytes.remove_prefix(expected.size());
        } else if (length != 0) {
            const wxString found = wxString::FromUTF8(bytes.data(), length);
            if (found[0].GetValue() != kReplacementCharacter && !HasControlCharacter(found))
                return false;
            bytes.remove_prefix(length);
        } else if (!bytes.empty()) {
            bytes.remove_prefix(1);
        } else {
            return false;
        }
    }
    return bytes.empty();
}

// The text as the module gives it: in its field, padded with blanks or NULs. The content fits.
wxString ThroughField(std::string_view content, CK_UTF8CHAR padding, bool isLabel)
{
    if (isLabel) {
        CK_TOKEN_INFO token{};
        std::memset(token.label, padding, sizeof token.label);
        std::memcpy(token.label, content.data(), content.size());
        return TokenLabel(token);
    }
    CK_SLOT_INFO slot{};
    std::memset(slot.slotDescription, padding, sizeof slot.slotDescription);
    std::memcpy(slot.slotDescription, content.data(), content.size());
    return ReaderName(slot);
}

// The program's own names for its settings file, in the run's private home.
const char kAppName[] = "Kelvane";
const char kVendorName[] = "Orvanta";

using StorePtr = std::unique_ptr<wxFileConfig>;

// The reader's text chosen as the preferred reader and kept in the settings file at exit, then
// read back by the next start's store: the same store and file as the program's, so what the
// store does to a value on its way (quoting, escapes, environment variables) is in the round.
wxString ThroughSettings(const wxString& readerName)
{
    // Each input starts from no file, so that a failing input fails on its own.
    const wxString path = wxFileConfig::GetLocalFileName(kAppName);
    std::remove(path.fn_str());
    {
        SettingsStore first = OpenSettingsStore(kAppName, kVendorName);
        const StorePtr store(first.store);
        Require(first.notKeptBecause.empty(), "a start without a settings file keeps one");
        store->Write("PreferedReader", readerName);
    }
    SettingsStore next = OpenSettingsStore(kAppName, kVendorName);
    const StorePtr store(next.store);
    // A file the store would leave alone at the next start would lose its reader with it.
    Require(next.notKeptBecause.empty(), "the settings file the program wrote is kept");
    return ReadPreferredReader(*store);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The choice's byte and a reader name's 64 bytes.
    LimitInputLength(argc, argv, 1 + sizeof(CK_SLOT_INFO::slotDescription));

    // Once for the run: the toolkit's base (its standard paths need an application object),
    // a home of the run's own for the settings file, and the log silenced, which would
    // otherwise write a line to stderr for each value the store cannot parse.
    static char home[] = "/tmp/kelvane-fuzz-home-XXXXXX";
    if (mkdtemp(home) == nullptr || setenv("HOME", home, 1) != 0 || !wxInitialize()) {
        std::fprintf(stderr, "module text: no private home or no toolkit\n");
        std::abort();
    }
    wxLog::EnableLogging(false);
    // Set up before the handler below, so taken down after it.
    static const std::string settingsFile(wxFileConfig::GetLocalFileName(kAppName).fn_str());
    std::atexit([] {
        std::remove(settingsFile.c_str());
        std::remove(home);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const bool isLabel = (data[0] & 1) != 0;
    const CK_UTF8CHAR padding = (data[0] & 2) != 0 ? '\0' : ' ';
    const std::size_t fieldSize =
        isLabel ? sizeof(CK_TOKEN_INFO::label) : sizeof(CK_SLOT_INFO::slotDescription);
    const std::string_view content(reinterpret_cast<const char*>(data + 1), size - 1);
    if (content.size() > fieldSize) {
        return 0;
    }

    const wxString shown = ThroughField(content, padding, isLabel);

    Require(shown.length() <= fieldSize, "at most one character for each byte");
    Require(!HasControlCharacter(shown), "no control character");
    Require(IsScalarValues(shown), "no surrogate and nothing beyond U+10FFFF");
    Require(shown.empty() || shown.Last() != ' ', "no blank at the end");

    // What the module wrote, its padding taken off: blanks and NULs, in any mix.
    std::string_view written = content;
    while (!written.empty() && (written.back() == ' ' || written.back() == '\0'))
        written.remove_suffix(1);
    // The toolkit's decoder, as a second opinion. It lets encoded surrogates and overlong
    // forms through, so the bytes count as well-formed only when what it decodes is made of
    // characters and encodes back to the very same bytes.
    const wxString strict = wxString::FromUTF8(written.data(), written.size());
    const wxScopedCharBuffer strictBytes = strict.utf8_str();
    const bool wellFormed =
        written.empty() || (!strict.empty() && IsScalarValues(strict) &&
                            std::string_view(strictBytes.data(), strictBytes.length()) == written);
    if (wellFormed) {
        if (!HasControlCharacter(strict))
            Require(shown == strict, "well-formed UTF-8 comes through unchanged");
    } else {
        Require(HasReplacementCharacter(shown), "bytes that are no UTF-8 show U+FFFD");
    }
    Require(MatchesBytes(shown, written),
            "each character is the bytes' next one, or U+FFFD for a byte that starts none");

    // The shown text handed back by a module, with either padding, is the same text.
    const wxScopedCharBuffer shownBytes = shown.utf8_str();
    if (shownBytes.length() <= fieldSize) {
        const std::string_view again(shownBytes.data(), shownBytes.length());
        Require(ThroughField(again, ' ', isLabel) == shown, "stable through a blank-padded field");
        Require(ThroughField(again, '\0', isLabel) == shown, "stable through a NUL-padded field");
    }

    if (!isLabel) {
        Require(CouldBeReaderName(shown), "every reader's name can be the preferred reader");
        Require(ThroughSettings(shown) == shown, "the stored reader reads back as itself");
    }
    return 0;
}
