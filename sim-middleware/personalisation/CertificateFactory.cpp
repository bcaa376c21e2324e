#include "sim-middleware/personalisation/CertificateFactory.h"

#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>

namespace personalisation {
namespace {

template <auto Free> struct OpenSslDeleter
{
    template <typename T> void operator()(T* object) const { Free(object); }
};
using X509Ptr = std::unique_ptr<X509, OpenSslDeleter<X509_free>>;
using X509NamePtr = std::unique_ptr<X509_NAME, OpenSslDeleter<X509_NAME_free>>;
using EvpPkeyPtr = std::unique_ptr<EVP_PKEY, OpenSslDeleter<EVP_PKEY_free>>;
using BitStringPtr = std::unique_ptr<ASN1_BIT_STRING, OpenSslDeleter<ASN1_BIT_STRING_free>>;
using OctetStringPtr = std::unique_ptr<ASN1_OCTET_STRING, OpenSslDeleter<ASN1_OCTET_STRING_free>>;
using ObjectPtr = std::unique_ptr<ASN1_OBJECT, OpenSslDeleter<ASN1_OBJECT_free>>;
using ExtensionPtr = std::unique_ptr<X509_EXTENSION, OpenSslDeleter<X509_EXTENSION_free>>;
using BasicConstraintsPtr =
    std::unique_ptr<BASIC_CONSTRAINTS, OpenSslDeleter<BASIC_CONSTRAINTS_free>>;
using ExtendedKeyUsagePtr =
    std::unique_ptr<EXTENDED_KEY_USAGE, OpenSslDeleter<EXTENDED_KEY_USAGE_free>>;

// Bit positions of the keyUsage extension (RFC 5280, 4.2.1.3).
enum KeyUsageBit
{
    DigitalSignature = 0,
    NonRepudiation = 1,
    KeyEncipherment = 2,
    DataEncipherment = 3,
    KeyAgreement = 4,
    KeyCertSign = 5,
    CrlSign = 6,
};

// An identifier under the UUID arc 2.25, so the padding extension can never be taken for a
// real one.
constexpr const char* PaddingExtensionOid = "2.25.3156734915246674890580354911980246857";

// Generating an RSA key is by far the slowest step, and the certificates need not differ in
// their keys, so one key serves the whole process.
EVP_PKEY* ProcessKey()
{
    static const EvpPkeyPtr key(EVP_RSA_gen(2048));
    return key.get();
}

bool Wants(const CertificateRequest& request, Purpose purpose)
{
    return std::find(request.purposes.begin(), request.purposes.end(), purpose) !=
           request.purposes.end();
}

bool AddNameEntry(X509_NAME* name, int nid, int type, const std::string& value)
{
    if (value.empty()) {
        return true;
    }
    if (value.size() > INT_MAX) {
        return false;
    }
    // A plain string type (not an MBSTRING_ flag) stores the bytes as they are, without the
    // upper bounds that X509_NAME_add_entry_by_NID applies to MBSTRING_UTF8 input.
    const auto* bytes = reinterpret_cast<const unsigned char*>(value.data());
    return X509_NAME_add_entry_by_NID(name, nid, type, bytes, static_cast<int>(value.size()), -1,
                                      0) == 1;
}

bool IsPrintableString(const std::string& value)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(value.data());
    return value.size() <= INT_MAX &&
           ASN1_PRINTABLE_type(bytes, static_cast<int>(value.size())) == V_ASN1_PRINTABLESTRING;
}

bool SetSubject(X509* certificate, const CertificateRequest& request)
{
    X509NamePtr subject(X509_NAME_new());
    // The serial number attribute is a PrintableString in X.520; anything else goes as UTF-8.
    const int serialType =
        IsPrintableString(request.serialNumber) ? V_ASN1_PRINTABLESTRING : V_ASN1_UTF8STRING;
    return subject &&
           AddNameEntry(subject.get(), NID_commonName, V_ASN1_UTF8STRING, request.commonName) &&
           AddNameEntry(subject.get(), NID_surname, V_ASN1_UTF8STRING, request.surname) &&
           AddNameEntry(subject.get(), NID_givenName, V_ASN1_UTF8STRING, request.givenName) &&
           AddNameEntry(subject.get(), NID_serialNumber, serialType, request.serialNumber) &&
           X509_set_subject_name(certificate, subject.get()) == 1;
}

bool SetIssuer(X509* certificate, const CertificateRequest& request)
{
    X509NamePtr issuer(X509_NAME_new());
    return issuer &&
           AddNameEntry(issuer.get(), NID_commonName, V_ASN1_UTF8STRING,
                        request.issuerCommonName) &&
           X509_set_issuer_name(certificate, issuer.get()) == 1;
}

bool SetValidity(X509* certificate, const CertificateRequest& request)
{
    const Asn1TimePtr notBefore = MakeAsn1Time(
        request.notBefore, request.notBeforeEncoding.value_or(EncodingForText(request.notBefore)));
    const Asn1TimePtr notAfter = MakeAsn1Time(
        request.notAfter, request.notAfterEncoding.value_or(EncodingForText(request.notAfter)));
    return notBefore && notAfter && X509_set1_notBefore(certificate, notBefore.get()) == 1 &&
           X509_set1_notAfter(certificate, notAfter.get()) == 1;
}

// OpenSSL's purpose checks look only at keyUsage and extendedKeyUsage here (there is no
// Netscape certificate type):
// - S/MIME signing: extendedKeyUsage allows emailProtection, keyUsage has digitalSignature or
//   nonRepudiation;
// - S/MIME encryption: extendedKeyUsage allows emailProtection, keyUsage has keyEncipherment;
// - SSL client: extendedKeyUsage allows clientAuth, keyUsage has digitalSignature or
//   keyAgreement.
// An SSL client certificate that also carries emailProtection for encryption therefore uses
// keyAgreement, since digitalSignature would make it pass the signing check too.
int KeyUsageBits(const CertificateRequest& request)
{
    const bool signing = Wants(request, Purpose::SmimeSigning);
    const bool encryption = Wants(request, Purpose::SmimeEncryption);
    const bool sslClient = Wants(request, Purpose::SslClient);
    int bits = 0;
    if (signing) {
        bits |= 1 << DigitalSignature | 1 << NonRepudiation;
    }
    if (encryption) {
        bits |= 1 << KeyEncipherment | 1 << DataEncipherment;
    }
    if (sslClient) {
        bits |= (encryption && !signing) ? 1 << KeyAgreement : 1 << DigitalSignature;
    }
    if (request.isCa) {
        bits |= 1 << KeyCertSign | 1 << CrlSign;
    }
    if (bits == 0) {
        // A holder certificate fit for none of the three purposes still has a key usage.
        bits = 1 << DigitalSignature;
    }
    return bits;
}

std::vector<int> ExtendedKeyUsageNids(const CertificateRequest& request)
{
    std::vector<int> nids;
    if (Wants(request, Purpose::SmimeSigning) || Wants(request, Purpose::SmimeEncryption)) {
        nids.push_back(NID_email_protect);
    }
    if (Wants(request, Purpose::SslClient)) {
        nids.push_back(NID_client_auth);
    }
    if (nids.empty() && !request.isCa) {
        // Code signing keeps the digitalSignature key usage above from passing any check.
        nids.push_back(NID_code_sign);
    }
    return nids;
}

bool AddKeyUsage(X509* certificate, int bits)
{
    BitStringPtr usage(ASN1_BIT_STRING_new());
    if (!usage) {
        return false;
    }
    for (int bit = DigitalSignature; bit <= CrlSign; ++bit) {
        if ((bits & (1 << bit)) != 0 && ASN1_BIT_STRING_set_bit(usage.get(), bit, 1) != 1) {
            return false;
        }
    }
    return X509_add1_ext_i2d(certificate, NID_key_usage, usage.get(), 1, X509V3_ADD_DEFAULT) == 1;
}

bool AddExtendedKeyUsage(X509* certificate, const std::vector<int>& nids)
{
    if (nids.empty()) {
        return true;
    }
    ExtendedKeyUsagePtr usage(sk_ASN1_OBJECT_new_null());
    if (!usage) {
        return false;
    }
    for (const int nid : nids) {
        // Objects from OBJ_nid2obj are static; freeing the stack leaves them alone.
        if (sk_ASN1_OBJECT_push(usage.get(), OBJ_nid2obj(nid)) <= 0) {
            return false;
        }
    }
    return X509_add1_ext_i2d(certificate, NID_ext_key_usage, usage.get(), 0, X509V3_ADD_DEFAULT) ==
           1;
}

bool AddCaConstraint(X509* certificate)
{
    BasicConstraintsPtr constraints(BASIC_CONSTRAINTS_new());
    if (!constraints) {
        return false;
    }
    constraints->ca = 1;
    return X509_add1_ext_i2d(certificate, NID_basic_constraints, constraints.get(), 1,
                             X509V3_ADD_DEFAULT) == 1;
}

// A non-critical extension whose value is an OCTET STRING of paddingBytes filler bytes; it
// adds at least paddingBytes to the encoding.
bool AddPadding(X509* certificate, std::size_t paddingBytes)
{
    if (paddingBytes > INT_MAX / 2) {
        return false;
    }
    const std::vector<unsigned char> filler(paddingBytes, 'K');
    OctetStringPtr inner(ASN1_OCTET_STRING_new());
    if (!inner ||
        ASN1_OCTET_STRING_set(inner.get(), filler.data(), static_cast<int>(filler.size())) != 1) {
        return false;
    }
    unsigned char* innerDer = nullptr;
    const int innerLength = i2d_ASN1_OCTET_STRING(inner.get(), &innerDer);
    if (innerLength <= 0) {
        return false;
    }
    OctetStringPtr value(ASN1_OCTET_STRING_new());
    const bool valueSet = value && ASN1_OCTET_STRING_set(value.get(), innerDer, innerLength) == 1;
    OPENSSL_free(innerDer);
    const ObjectPtr oid(OBJ_txt2obj(PaddingExtensionOid, 1));
    if (!valueSet || !oid) {
        return false;
    }
    const ExtensionPtr extension(X509_EXTENSION_create_by_OBJ(nullptr, oid.get(), 0, value.get()));
    return extension && X509_add_ext(certificate, extension.get(), -1) == 1;
}

std::uint64_t NextSerial()
{
    static std::atomic<std::uint64_t> serial{0x4b656c00};
    return ++serial;
}

std::vector<unsigned char> Encode(X509* certificate)
{
    const int length = i2d_X509(certificate, nullptr);
    if (length <= 0) {
        return {};
    }
    std::vector<unsigned char> der(static_cast<std::size_t>(length));
    unsigned char* cursor = der.data();
    if (i2d_X509(certificate, &cursor) != length) {
        return {};
    }
    return der;
}

std::vector<unsigned char> Build(const CertificateRequest& request, std::size_t paddingBytes)
{
    EVP_PKEY* key = ProcessKey();
    X509Ptr certificate(X509_new());
    if (!key || !certificate) {
        return {};
    }
    const bool built =
        X509_set_version(certificate.get(), X509_VERSION_3) == 1 &&
        ASN1_INTEGER_set_uint64(X509_get_serialNumber(certificate.get()), NextSerial()) == 1 &&
        SetSubject(certificate.get(), request) && SetIssuer(certificate.get(), request) &&
        SetValidity(certificate.get(), request) && X509_set_pubkey(certificate.get(), key) == 1 &&
        (!request.isCa || AddCaConstraint(certificate.get())) &&
        AddKeyUsage(certificate.get(), KeyUsageBits(request)) &&
        AddExtendedKeyUsage(certificate.get(), ExtendedKeyUsageNids(request)) &&
        (paddingBytes == 0 || AddPadding(certificate.get(), paddingBytes)) &&
        X509_sign(certificate.get(), key, EVP_sha256()) > 0;
    return built ? Encode(certificate.get()) : std::vector<unsigned char>{};
}

} // namespace

TimeEncoding EncodingForText(std::string_view text)
{
    return text.size() == 13 ? TimeEncoding::UtcTime : TimeEncoding::GeneralizedTime;
}

Asn1TimePtr MakeAsn1Time(std::string_view text, TimeEncoding encoding)
{
    // The type comes from the constructor; ASN1_STRING_set then only replaces the bytes.
    Asn1TimePtr time(encoding == TimeEncoding::UtcTime ? ASN1_UTCTIME_new()
                                                       : ASN1_GENERALIZEDTIME_new());
    if (!time || text.size() > INT_MAX ||
        ASN1_STRING_set(time.get(), text.data(), static_cast<int>(text.size())) != 1) {
        return nullptr;
    }
    return time;
}

std::vector<unsigned char> MakeCertificate(const CertificateRequest& request)
{
    std::vector<unsigned char> der = Build(request, 0);
    if (!der.empty() && der.size() < request.minimumSize) {
        // The padding extension adds more than its filler, so one rebuild reaches the size.
        der = Build(request, request.minimumSize - der.size());
    }
    return der;
}

} // namespace personalisation
