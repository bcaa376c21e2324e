// Writes the fuzzers' seed corpus: the demonstration holder's certificates and CA
// certificate, validity times of both encodings, and reader names and token labels as modules
// fill their fields, each into a file of its own under the folder named on the command line
// (certificate/, certificate_details/, asn1_time/ and module_text/ there). The certificates'
// keys are new on every run; the other seeds come out the same.
#include "sim-middleware/personalisation/CertificateFactory.h"
#include "sim-middleware/personalisation/DemoHolder.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

using personalisation::Purpose;

bool WriteSeed(const std::filesystem::path& file, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// The time fuzzer's input: a byte choosing the encoding (0 UTCTime, 1 GeneralizedTime), then
// the text.
std::vector<unsigned char> TimeSeed(bool generalized, const std::string& text)
{
    std::vector<unsigned char> bytes{static_cast<unsigned char>(generalized ? 1 : 0)};
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

// The module text fuzzer's input: a byte choosing the field (0 a reader's name, 1 a token's
// label) and its padding (2 for NULs in place of blanks), then what the module wrote.
std::vector<unsigned char> TextSeed(unsigned char choice, const std::string& text)
{
    std::vector<unsigned char> bytes{choice};
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

// The authentication certificate with validity times to the minute, which OpenSSL 3.3 and
// later read only once the seconds are written in.
personalisation::CertificateRequest WithoutSeconds(personalisation::CertificateRequest wanted)
{
    wanted.notBefore = "2401150930Z";
    wanted.notBeforeEncoding = personalisation::TimeEncoding::UtcTime;
    wanted.notAfter = "202901142359Z";
    wanted.notAfterEncoding = personalisation::TimeEncoding::GeneralizedTime;
    return wanted;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " <corpus folder>\n";
        return 2;
    }
    const std::filesystem::path root = argv[1];
    std::filesystem::create_directories(root / "certificate");
    std::filesystem::create_directories(root / "certificate_details");
    std::filesystem::create_directories(root / "asn1_time");
    std::filesystem::create_directories(root / "module_text");

    const struct
    {
        const char* file;
        personalisation::CertificateRequest wanted;
    } certificates[] = {
        {"authentication.der", personalisation::DemoHolderRequest(Purpose::SslClient)},
        {"ciphering.der", personalisation::DemoHolderRequest(Purpose::SmimeEncryption)},
        {"signature.der", personalisation::DemoHolderRequest(Purpose::SmimeSigning)},
        {"authority.der", personalisation::DemoAuthorityRequest()},
        {"authentication-no-seconds.der",
         WithoutSeconds(personalisation::DemoHolderRequest(Purpose::SslClient))},
    };
    for (const auto& certificate : certificates) {
        const auto der = personalisation::MakeCertificate(certificate.wanted);
        // The details fuzzer starts from the same certificates as the one of the pages.
        if (der.empty() || !WriteSeed(root / "certificate" / certificate.file, der) ||
            !WriteSeed(root / "certificate_details" / certificate.file, der)) {
            std::cerr << "could not make " << certificate.file << "\n";
            return 1;
        }
    }

    const struct
    {
        const char* file;
        bool generalized;
        const char* text;
    } times[] = {
        {"utc.bin", false, "120305140709Z"},
        {"utc-no-seconds.bin", false, "1203051407Z"},
        {"utc-offset.bin", false, "120305140709+0200"},
        {"generalized.bin", true, "20120305140709Z"},
        {"generalized-fraction.bin", true, "20120305140709.123Z"},
        {"generalized-offset.bin", true, "99991231235959-1200"},
        {"generalized-first-year.bin", true, "19000101000000+0001"},
    };
    for (const auto& time : times) {
        if (!WriteSeed(root / "asn1_time" / time.file, TimeSeed(time.generalized, time.text))) {
            std::cerr << "could not write " << time.file << "\n";
            return 1;
        }
    }

    constexpr unsigned char kReader = 0;
    constexpr unsigned char kLabel = 1;
    constexpr unsigned char kNulPadded = 2;
    // Sixty-three bytes of name and the first byte of a two-byte letter: a 64-byte field cut
    // inside a character.
    const std::string cutName = std::string(61, 'N') + "\xC4\xAB" + "\xC4";
    const struct
    {
        const char* file;
        unsigned char choice;
        std::string text;
    } texts[] = {
        {"reader.bin", kReader, "Kestrava Duo Reader 00 00"},
        {"reader-nul-padded.bin", kReader | kNulPadded, "Kestrava Keypad Reader 00 00"},
        {"reader-percent-quotes.bin", kReader, "Norvik \"Desk\" 100% Reader %s 01"},
        {"reader-leading-blanks.bin", kReader, "   Norvik Mono Reader 01 00"},
        {"reader-dollar-backslash.bin", kReader, "Norvik $HOME ${USER} \\n Reader"},
        {"reader-latvian.bin", kReader,
         "L\xC4\x81s\xC4\xABt\xC4\x81js \xC4\xB6"
         "irzaka \xC5\xAA"},
        {"reader-cut-character.bin", kReader, cutName},
        {"reader-latin1.bin", kReader, "Norvik L\xE4ser 00"},
        // An encoded surrogate, overlong forms of NUL, of "A" and of U+FFFF, a value beyond
        // U+10FFFF, and U+10FFFF itself.
        {"reader-no-characters.bin", kReader,
         "Norvik \xED\xA0\x80 \xC0\x80 \xC1\x81 \xF0\x8F\xBF\xBF \xF4\x90\x80\x80 \xF4\x8F\xBF\xBF "
         "Reader"},
        {"reader-controls.bin", kReader, std::string("Norvik\tDesk\r\nReader\x1B[0m\0 00", 30)},
        {"reader-blanks-only.bin", kReader, "    "},
        {"label.bin", kLabel, "eID (Signature PIN)"},
        {"label-full.bin", kLabel,
         "Holder Z\xC4\xABle Kestrava"
         " (PIN1)"},
        {"label-nul-padded.bin", kLabel | kNulPadded, "Holder\r\nKelvane exited"},
    };
    for (const auto& text : texts) {
        if (!WriteSeed(root / "module_text" / text.file, TextSeed(text.choice, text.text))) {
            std::cerr << "could not write " << text.file << "\n";
            return 1;
        }
    }
    return 0;
}
