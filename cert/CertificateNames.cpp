#include "cert/CertificateNames.h"

#include "cert/OpenSslPointers.h"

#include <openssl/asn1.h>

#include <string>

wxString GetNameEntryText(const X509* certificate, int nid, bool fromIssuer)
{
    if (certificate == nullptr) {
        return {};
    }
    const X509_NAME* name =
        fromIssuer ? X509_get_issuer_name(certificate) : X509_get_subject_name(certificate);
    const int index = X509_NAME_get_index_by_NID(name, nid, -1);
    if (index < 0) {
        return {};
    }
    const ASN1_STRING* value = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index));

    // Whatever string type the entry has (UTF8String, BMPString, PrintableString, ...), this
    // prints it as plain UTF-8: no escaping, quoting or type prefix.
    const BioPtr text(BIO_new(BIO_s_mem()));
    if (!text || ASN1_STRING_print_ex(text.get(), value, ASN1_STRFLGS_UTF8_CONVERT) < 0) {
        return {};
    }
    // The text comes back in pieces of at most 1023 bytes, which may end inside a multi-byte
    // character; decoding the bytes only once they are all collected keeps such a character
    // whole.
    std::string bytes;
    char piece[1024];
    int pieceLength = 0;
    while ((pieceLength = BIO_gets(text.get(), piece, sizeof piece)) > 0) {
        bytes.append(piece, static_cast<std::size_t>(pieceLength));
    }
    return wxString::FromUTF8(bytes.data(), bytes.size());
}

HolderName GetHolderName(const X509* certificate)
{
    HolderName holder{GetNameEntryText(certificate, NID_givenName, false),
                      GetNameEntryText(certificate, NID_surname, false)};
    // Only a subject with neither name falls back to the common name; with one of them
    // present, the other simply stays empty.
    if (holder.firstName.empty() && holder.lastName.empty()) {
        const wxString commonName = GetNameEntryText(certificate, NID_commonName, false);
        holder.firstName = commonName.BeforeFirst(' ', &holder.lastName);
    }
    return holder;
}
