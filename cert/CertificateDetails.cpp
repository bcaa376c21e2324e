#include "cert/CertificateDetails.h"

#include "cert/CertificateDecoding.h"
#include "cert/OpenSslPointers.h"
#include "cert/ValidityTime.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <memory>

namespace {

// Longer values are cut in hexadecimal: a help desk needs their start, not pages of bytes.
constexpr std::size_t kMostBytesShown = 64;

struct OpenSslMemoryDeleter
{
    void operator()(unsigned char* bytes) const { OPENSSL_free(bytes); }
};
using OpenSslBytes = std::unique_ptr<unsigned char, OpenSslMemoryDeleter>;

wxString HexBytes(const unsigned char* bytes, std::size_t length)
{
    wxString text;
    const std::size_t shown = std::min(length, kMostBytesShown);
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0)
            text += ' ';
        text += wxString::Format("%02X", bytes[i]);
    }
    if (shown < length)
        text += wxString::FromUTF8(" \xE2\x80\xA6");
    return text;
}

// Control characters would start a line of their own in the dialog, and the marks that turn the
// direction of text would show one value in another's place: a certificate could make a field
// appear that it does not hold. Each shows as its number instead ("\x0A", "\u202E").
bool CouldForgeTheLayout(wxUniChar c)
{
    const wxUint32 code = c.GetValue();
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x200E || code == 0x200F ||
           (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

wxString VisibleText(const wxString& text)
{
    wxString shown;
    for (const wxUniChar c : text) {
        if (!CouldForgeTheLayout(c))
            shown += c;
        else if (c.GetValue() < 0x100)
            shown += wxString::Format("\\x%02X", c.GetValue());
        else
            shown += wxString::Format("\\u%04X", c.GetValue());
    }
    return shown;
}

// OpenSSL's UTF-8 as text. OpenSSL copies some strings into its text as the certificate holds
// them, which need not be UTF-8: their ASCII then stays, and each other byte shows as U+FFFD.
wxString TextOfUtf8(const char* bytes, std::size_t length)
{
    const wxString text = wxString::FromUTF8(bytes, length);
    if (!text.empty() || length == 0)
        return VisibleText(text);
    wxString shown;
    for (std::size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        shown += byte < 0x80 ? wxUniChar(byte) : wxUniChar(0xFFFD);
    }
    return VisibleText(shown);
}

// The text OpenSSL wrote into a memory BIO.
std::string BioText(BIO* bio)
{
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    return length > 0 ? std::string(data, static_cast<std::size_t>(length)) : std::string();
}

// Short name of an object, or its dotted number when OpenSSL has none.
std::string ObjectShortName(const ASN1_OBJECT* object)
{
    const int nid = OBJ_obj2nid(object);
    if (nid != NID_undef)
        if (const char* name = OBJ_nid2sn(nid))
            return name;
    std::array<char, 128> text{};
    const int length = OBJ_obj2txt(text.data(), static_cast<int>(text.size()), object, 1);
    return length > 0 ? std::string(text.data()) : std::string("?");
}

// Long name, as "openssl x509 -text" names algorithms and extensions.
std::string ObjectLongName(const ASN1_OBJECT* object)
{
    std::array<char, 128> text{};
    const int length = OBJ_obj2txt(text.data(), static_cast<int>(text.size()), object, 0);
    return length > 0 ? std::string(text.data()) : std::string("?");
}

std::vector<NameAttribute> ReadName(const X509_NAME* name)
{
    std::vector<NameAttribute> attributes;
    const int count = X509_NAME_entry_count(name);
    for (int index = 0; index < count; ++index) {
        const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, index);
        const ASN1_STRING* data = X509_NAME_ENTRY_get_data(entry);
        NameAttribute attribute;
        attribute.type = ObjectShortName(X509_NAME_ENTRY_get_object(entry));
        unsigned char* utf8 = nullptr;
        const int length = ASN1_STRING_to_UTF8(&utf8, data);
        const OpenSslBytes owned(utf8);
        if (length >= 0) {
            attribute.value =
                TextOfUtf8(reinterpret_cast<const char*>(utf8), static_cast<std::size_t>(length));
        } else {
            attribute.decoded = false;
            attribute.value = HexBytes(ASN1_STRING_get0_data(data),
                                       static_cast<std::size_t>(ASN1_STRING_length(data)));
        }
        attributes.push_back(std::move(attribute));
    }
    return attributes;
}

wxString SerialNumberText(const ASN1_INTEGER* serial)
{
    const BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio || i2a_ASN1_INTEGER(bio.get(), serial) <= 0)
        return wxString();
    return wxString::FromAscii(BioText(bio.get()).c_str());
}

wxString TimeText(const ASN1_TIME* time)
{
    std::tm fields{};
    if (!time || !ConvertAsn1Time(time, &fields))
        return wxString();
    std::array<char, 32> text{};
    std::strftime(text.data(), text.size(), "%Y-%m-%d %H:%M:%S UTC", &fields);
    return wxString::FromAscii(text.data());
}

ExtensionKind KindOf(int nid)
{
    switch (nid) {
    case NID_key_usage:
        return ExtensionKind::KeyUsage;
    case NID_ext_key_usage:
        return ExtensionKind::ExtendedKeyUsage;
    case NID_certificate_policies:
        return ExtensionKind::CertificatePolicies;
    case NID_subject_alt_name:
        return ExtensionKind::SubjectAlternativeNames;
    case NID_info_access:
        return ExtensionKind::AuthorityInformationAccess;
    case NID_crl_distribution_points:
        return ExtensionKind::CrlDistributionPoints;
    default:
        return ExtensionKind::Other;
    }
}

// OpenSSL's lines, without the empty ones and the spaces at their ends. A line break inside a
// value (a name in an alternative name) cannot be told from OpenSSL's own; the value's next
// line is then indented as OpenSSL's lines are, under the extension's name.
std::vector<wxString> SplitLines(const std::string& text)
{
    std::vector<wxString> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r'))
            line.pop_back();
        if (!line.empty())
            lines.push_back(TextOfUtf8(line.data(), line.size()));
        start = end + 1;
    }
    return lines;
}

ExtensionDetails ReadExtension(X509_EXTENSION* extension)
{
    const ASN1_OBJECT* object = X509_EXTENSION_get_object(extension);
    const ASN1_OCTET_STRING* value = X509_EXTENSION_get_data(extension);
    ExtensionDetails details;
    details.kind = KindOf(OBJ_obj2nid(object));
    details.name = ObjectLongName(object);
    details.critical = X509_EXTENSION_get_critical(extension) > 0;
    details.valueLength = static_cast<std::size_t>(ASN1_STRING_length(value));

    const BioPtr bio(BIO_new(BIO_s_mem()));
    // Without X509V3_EXT_*_UNKNOWN, OpenSSL prints nothing for an extension it cannot decode
    // and says so, where "openssl x509 -text" would show the bytes as if they were text.
    if (bio && X509V3_EXT_print(bio.get(), extension, 0, 0) == 1)
        details.lines = SplitLines(BioText(bio.get()));
    if (details.lines.empty()) {
        details.decoded = false;
        details.lines = {HexBytes(ASN1_STRING_get0_data(value), details.valueLength)};
    }
    return details;
}

wxString FingerprintText(const X509* certificate, const EVP_MD* digest)
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> bytes{};
    unsigned int length = 0;
    if (!digest || X509_digest(certificate, digest, bytes.data(), &length) != 1)
        return wxString();
    wxString text;
    for (unsigned int i = 0; i < length; ++i) {
        if (i > 0)
            text += ':';
        text += wxString::Format("%02X", bytes[i]);
    }
    return text;
}

void ReadPublicKey(X509* certificate, CertificateDetails& details)
{
    ASN1_OBJECT* algorithm = nullptr;
    if (X509_PUBKEY_get0_param(&algorithm, nullptr, nullptr, nullptr,
                               X509_get_X509_PUBKEY(certificate)) == 1 &&
        algorithm)
        details.publicKeyAlgorithm = wxString::FromUTF8(ObjectLongName(algorithm));
    // Null for a key OpenSSL cannot decode or an algorithm it does not know.
    EVP_PKEY* key = X509_get0_pubkey(certificate);
    if (!key)
        return;
    details.publicKeyBits = std::max(EVP_PKEY_get_bits(key), 0);
    std::array<char, 80> curve{};
    if (EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, curve.data(), curve.size(),
                                       nullptr) == 1)
        details.publicKeyCurve = wxString::FromUTF8(curve.data());
}

} // namespace

CertificateDetails ReadCertificateDetails(const void* der, std::size_t length)
{
    CertificateDetails details;
    const X509Ptr certificate = DecodeCertificate(der, length);
    if (!certificate)
        return details;
    X509* const x509 = certificate.get();
    details.decoded = true;
    details.subject = ReadName(X509_get_subject_name(x509));
    details.issuer = ReadName(X509_get_issuer_name(x509));
    details.version = X509_get_version(x509) + 1;
    details.serialNumber = SerialNumberText(X509_get0_serialNumber(x509));
    details.validFrom = TimeText(X509_get0_notBefore(x509));
    details.validTo = TimeText(X509_get0_notAfter(x509));

    const X509_ALGOR* signature = nullptr;
    X509_get0_signature(nullptr, &signature, x509);
    const ASN1_OBJECT* signatureObject = nullptr;
    if (signature)
        X509_ALGOR_get0(&signatureObject, nullptr, nullptr, signature);
    if (signatureObject)
        details.signatureAlgorithm = wxString::FromUTF8(ObjectLongName(signatureObject));

    ReadPublicKey(x509, details);

    const int extensions = X509_get_ext_count(x509);
    for (int index = 0; index < extensions; ++index)
        if (X509_EXTENSION* extension = X509_get_ext(x509, index))
            details.extensions.push_back(ReadExtension(extension));

    details.sha256Fingerprint = FingerprintText(x509, EVP_sha256());
    details.sha1Fingerprint = FingerprintText(x509, EVP_sha1());
    return details;
}
