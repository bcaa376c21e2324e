/*
 * Builds an exported certificate's content in memory, without touching the file. DER is copied
 * unchanged; for BASE64 the encoder's lines go between the markers, and a failed encoding yields
 * nullopt rather than partial text.
 */
#include "cert/CertificateExport.h"

#include <algorithm>
#include <climits>

#include <openssl/bio.h>

#include "cert/OpenSslPointers.h"

namespace {

const char kBeginMarker[] = "-----BEGIN CERTIFICATE-----\n";
const char kEndMarker[] = "-----END CERTIFICATE-----\n";

// OpenSSL's base64 filter: standard alphabet with padding, 64-character lines, each ended
// by a line feed.
std::optional<std::string> Base64Lines(std::span<const unsigned char> bytes)
{
    BioPtr sink(BIO_new(BIO_s_mem()));
    BioPtr encoder(BIO_new(BIO_f_base64()));
    if (!sink || !encoder)
        return std::nullopt;
    // From here the encoder's chain owns the sink.
    BIO* memory = sink.get();
    // Ownership moves with the push: freeing the encoder frees the whole chain, so a sink still
    // held by its own pointer would be freed twice.
    BIO_push(encoder.get(), sink.release());

    // BIO_write takes an int: a larger buffer goes in parts.
    while (!bytes.empty()) {
        const int part = static_cast<int>(std::min<std::size_t>(bytes.size(), INT_MAX));
        if (BIO_write(encoder.get(), bytes.data(), part) != part)
            return std::nullopt;
        bytes = bytes.subspan(static_cast<std::size_t>(part));
    }
    // The filter holds back an incomplete line until it is flushed: of 50 bytes, 48 fill a
    // 64-character line and the last 2 become four characters ending in "=".
    if (BIO_flush(encoder.get()) != 1)
        return std::nullopt;

    char* text = nullptr;
    const long length = BIO_get_mem_data(memory, &text);
    if (length == 0)
        return std::string();
    if (length < 0 || !text)
        return std::nullopt;
    // Copied here because text points into the sink, which goes with the encoder on return.
    return std::string(text, static_cast<std::size_t>(length));
}

} // namespace

CertificateEncoding EncodingForFileName(const wxString& path)
{
    return path.EndsWith(".cer") ? CertificateEncoding::Der : CertificateEncoding::Base64;
}

std::optional<std::string> CertificateFileContent(std::span<const unsigned char> der,
                                                  CertificateEncoding encoding)
{
    if (encoding == CertificateEncoding::Der)
        return std::string(der.begin(), der.end());
    const std::optional<std::string> lines = Base64Lines(der);
    if (!lines)
        return std::nullopt;
    return kBeginMarker + *lines + kEndMarker;
}
