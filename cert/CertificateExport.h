#pragma once

#include <optional>
#include <span>
#include <string>

#include <wx/string.h>

// How an exported certificate is written: its DER bytes as the card holds them, or their
// BASE64 text between the certificate marker lines.
enum class CertificateEncoding
{
    Der,
    Base64,
};

// The file name decides: a name ending exactly in ".cer" gets DER, any other BASE64, whatever
// file type the save dialog showed.
CertificateEncoding EncodingForFileName(const wxString& path);

// The bytes of the certificate file in the encoding; nullopt when OpenSSL cannot encode them.
std::optional<std::string> CertificateFileContent(std::span<const unsigned char> der,
                                                  CertificateEncoding encoding);
