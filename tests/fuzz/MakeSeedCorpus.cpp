// Writes the fuzzers' seed corpus: the demonstration holder's certificates and CA
// certificate, and validity times of both encodings, each into a file of its own under the
// folder named on the command line (certificate/ and asn1_time/ there).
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

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " <corpus folder>\n";
        return 2;
    }
    const std::filesystem::path root = argv[1];
    std::filesystem::create_directories(root / "certificate");
    std::filesystem::create_directories(root / "asn1_time");

    const struct
    {
        const char* file;
        personalisation::CertificateRequest wanted;
    } certificates[] = {
        {"authentication.der", personalisation::DemoHolderRequest(Purpose::SslClient)},
        {"ciphering.der", personalisation::DemoHolderRequest(Purpose::SmimeEncryption)},
        {"signature.der", personalisation::DemoHolderRequest(Purpose::SmimeSigning)},
        {"authority.der", personalisation::DemoAuthorityRequest()},
    };
    for (const auto& certificate : certificates) {
        const auto der = personalisation::MakeCertificate(certificate.wanted);
        if (der.empty() || !WriteSeed(root / "certificate" / certificate.file, der)) {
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
    return 0;
}
