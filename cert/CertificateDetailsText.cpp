/*
 * Turns a CertificateDetails into one text, built from top to bottom by appending to a single
 * wxString that the Add helpers take by reference. Every line they append ends in a line break, so
 * the next helper can start at once. Each extension is picked up by one of two passes over the
 * same list: the table of named kinds, or the pass for ExtensionKind::Other. Labels are translated
 * while the text is built; the certificate's own values are not.
 */
#include "cert/CertificateDetailsText.h"

#include <wx/intl.h>

#include <array>
#include <string_view>

namespace {

const wxString kIndent = "    ";

struct AttributeName
{
    std::string_view type;
    const char* label;
};

// The attribute types a holder certificate and its issuer carry, in the display language.
// Others show OpenSSL's name of their type as it is.
wxString AttributeLabel(const std::string& type)
{
    // wxTRANSLATE only marks the strings for the message catalogue. The table is built once, so
    // the translation waits for the lookup below. The array size must match the list: a larger one
    // would leave entries with a null label.
    static const std::array<AttributeName, 14> kNames = {{
        {"C", wxTRANSLATE("Country")},
        {"ST", wxTRANSLATE("State or province")},
        {"L", wxTRANSLATE("Locality")},
        {"O", wxTRANSLATE("Organisation")},
        {"OU", wxTRANSLATE("Organisational unit")},
        {"CN", wxTRANSLATE("Common name")},
        {"GN", wxTRANSLATE("Given name")},
        {"SN", wxTRANSLATE("Surname")},
        {"serialNumber", wxTRANSLATE("Serial number")},
        {"title", wxTRANSLATE("Title")},
        {"emailAddress", wxTRANSLATE("E-mail address")},
        {"organizationIdentifier", wxTRANSLATE("Organisation identifier")},
        {"street", wxTRANSLATE("Street")},
        {"postalCode", wxTRANSLATE("Postal code")},
    }};
    // The match is exact, case included, so "SN" and "serialNumber" stay apart. In English "CN"
    // gives "Common name (CN)".
    for (const AttributeName& name : kNames)
        if (name.type == type)
            return wxString::Format("%s (%s)", wxGetTranslation(name.label), wxString(type));
    return wxString::FromUTF8(type);
}

// Takes the bytes as hexadecimal text; with none to show, the message drops its colon.
wxString NotDecoded(const wxString& bytes)
{
    return bytes.empty() ? _("could not be decoded")
                         : wxString::Format(_("could not be decoded: %s"), bytes);
}

// For fields where empty means unread; AddLine alone would leave a bare label and colon.
wxString OrUnreadable(const wxString& value)
{
    return value.empty() ? _("could not be read") : value;
}

void AddLine(wxString& text, const wxString& label, const wxString& value)
{
    text += label + ": " + value + "\n";
}

void AddName(wxString& text, const wxString& label, const std::vector<NameAttribute>& name)
{
    // A name without attributes is a valid reading, so it gets one line, "Subject: empty", not a
    // heading with nothing below.
    if (name.empty()) {
        AddLine(text, label, _("empty"));
        return;
    }
    text += label + "\n";
    for (const NameAttribute& attribute : name)
        AddLine(text, kIndent + AttributeLabel(attribute.type),
                attribute.decoded ? attribute.value : NotDecoded(attribute.value));
}

wxString ExtensionHeading(const wxString& label, const ExtensionDetails& extension)
{
    return extension.critical ? wxString::Format(_("%s (critical)"), label) : label;
}

void AddExtensionLines(wxString& text, const wxString& indent, const ExtensionDetails& extension)
{
    // An undecoded extension has its hexadecimal bytes in the first line; the check keeps an empty
    // list from being indexed.
    if (!extension.decoded) {
        text +=
            indent + NotDecoded(extension.lines.empty() ? wxString() : extension.lines[0]) + "\n";
        return;
    }
    // The indent only goes in front, so the indentation of nested parts within a line survives.
    for (const wxString& line : extension.lines)
        text += indent + line + "\n";
}

struct NamedExtension
{
    ExtensionKind kind;
    const char* label;
};

// The order here is the order in the text. Each kind except Other needs an entry: one left out
// would show nowhere, since AddOtherExtensions takes only Other.
const std::array<NamedExtension, 6> kNamedExtensions = {{
    {ExtensionKind::KeyUsage, wxTRANSLATE("Key usage")},
    {ExtensionKind::ExtendedKeyUsage, wxTRANSLATE("Extended key usage")},
    {ExtensionKind::CertificatePolicies, wxTRANSLATE("Certificate policies")},
    {ExtensionKind::SubjectAlternativeNames, wxTRANSLATE("Subject alternative names")},
    {ExtensionKind::AuthorityInformationAccess, wxTRANSLATE("Authority information access")},
    {ExtensionKind::CrlDistributionPoints, wxTRANSLATE("CRL distribution points")},
}};

// Goes through the whole list for one kind, so its extensions stand together wherever the
// certificate has them.
void AddNamedExtension(wxString& text, const NamedExtension& named,
                       const std::vector<ExtensionDetails>& extensions)
{
    const wxString label = wxGetTranslation(named.label);
    bool found = false;
    // A certificate may carry one twice, which is wrong but worth seeing: each shows.
    for (const ExtensionDetails& extension : extensions) {
        if (extension.kind != named.kind)
            continue;
        found = true;
        text += ExtensionHeading(label, extension) + "\n";
        AddExtensionLines(text, kIndent, extension);
    }
    if (!found)
        AddLine(text, label, _("none"));
}

void AddOtherExtensions(wxString& text, const std::vector<ExtensionDetails>& extensions)
{
    // Collected apart, so that the heading is written only once it is known whether anything
    // follows it. Names are indented one level and their lines two.
    wxString others;
    for (const ExtensionDetails& extension : extensions) {
        if (extension.kind != ExtensionKind::Other)
            continue;
        others += kIndent + ExtensionHeading(wxString::FromUTF8(extension.name), extension) + "\n";
        AddExtensionLines(others, kIndent + kIndent, extension);
    }
    if (others.empty())
        AddLine(text, _("Other extensions"), _("none"));
    else
        text += _("Other extensions") + "\n" + others;
}

wxString PublicKeySize(const CertificateDetails& details)
{
    if (details.publicKeyBits <= 0)
        return _("could not be read");
    // wxPLURAL chooses the form by the number: 2048 gives "2048 bits" in English, and other
    // languages may have more forms.
    return wxString::Format(wxPLURAL("%d bit", "%d bits", details.publicKeyBits),
                            details.publicKeyBits);
}

} // namespace

wxString CertificateDetailsText(const CertificateDetails& details)
{
    // Stops here because no other field is filled; going on would print a page of unreadable
    // fields.
    if (!details.decoded)
        return _("The certificate could not be decoded.") + "\n";

    wxString text;
    AddName(text, _("Subject"), details.subject);
    AddName(text, _("Issuer"), details.issuer);
    AddLine(text, _("Version"), wxString::Format("%ld", details.version));
    AddLine(text, _("Serial number"), OrUnreadable(details.serialNumber));
    AddLine(text, _("Valid from"), OrUnreadable(details.validFrom));
    AddLine(text, _("Valid to"), OrUnreadable(details.validTo));
    AddLine(text, _("Signature algorithm"), OrUnreadable(details.signatureAlgorithm));
    // With a curve the line reads like "id-ecPublicKey (prime256v1)"; without one, just the
    // algorithm, like "rsaEncryption".
    AddLine(text, _("Public key algorithm"),
            details.publicKeyCurve.empty()
                ? OrUnreadable(details.publicKeyAlgorithm)
                : wxString::Format("%s (%s)", OrUnreadable(details.publicKeyAlgorithm),
                                   details.publicKeyCurve));
    AddLine(text, _("Public key size"), PublicKeySize(details));
    for (const NamedExtension& named : kNamedExtensions)
        AddNamedExtension(text, named, details.extensions);
    AddOtherExtensions(text, details.extensions);
    AddLine(text, _("SHA-256 fingerprint"), OrUnreadable(details.sha256Fingerprint));
    AddLine(text, _("SHA-1 fingerprint"), OrUnreadable(details.sha1Fingerprint));
    return text;
}
