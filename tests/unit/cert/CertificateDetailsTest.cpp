// A certificate read whole, against what the openssl command says of the same bytes: the
// demonstration card's three certificates, and one that openssl makes here with every
// extension a holder asks about, names in UTF-8, an attribute and an extension of types
// nobody knows and a key usage whose value is no key usage. Then the text the dialog shows,
// and bytes that are no certificate.

#include "CertificateTestSupport.h"

#include "cert/CertificateDetails.h"
#include "cert/CertificateDetailsText.h"
#include "sim-middleware/personalisation/CertificateFactory.h"
#include "sim-middleware/personalisation/DemoHolder.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
using Lines = std::vector<std::string>;
using personalisation::Purpose;

// A folder of its own for each test, removed after it.
class ScratchFolder
{
public:
    // If mkdtemp fails, m_path stays empty, which the destructor reads as having no folder to
    // remove.
    ScratchFolder()
    {
        // mkdtemp swaps the six X characters for a unique suffix inside the buffer it is given, so
        // the pattern must be a writable string and holds the real path after the call.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kelvane-details-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_path = pattern;
    }
    // The check keeps remove_all from being called for a folder that was never made.
    ~ScratchFolder()
    {
        if (!m_path.empty())
            std::filesystem::remove_all(m_path);
    }
    // A copy would hold the same path, and the first of the two to go would remove the folder
    // under the other.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string Path(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Wraps the text in single quotes, so that the shell takes it as one literal word. A quote within
// the text closes the quoting, adds an escaped quote and opens it again: a'b becomes 'a'\''b'.
std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// What the command writes on its standard output; empty when it fails.
std::string CommandOutput(const std::string& command)
{
    // The redirect goes at the very end, so in a list joined by && it covers the last command
    // alone; a caller with such a list silences the earlier commands itself.
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return {};
    std::string output;
    char buffer[4096];
    std::size_t read = 0;
    // Appending by the count read keeps zero bytes in the output and adds nothing stale from the
    // buffer after a short last read.
    while ((read = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, read);
    // pclose waits for the shell and gives its exit status. A failing command loses even the
    // output already collected, so no half answer is compared.
    return pclose(pipe) == 0 ? output : std::string();
}

// Empty lines within the text are kept, but the final line break adds none: "a\n\nb\n" gives "a",
// "" and "b".
Lines SplitLines(const std::string& text)
{
    Lines lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// Strips spaces only, not tabs. For "  ab " the first kept index is 2 and the last is 3, so 3 - 2
// + 1 = 2 characters are taken; text of spaces alone gives an empty string.
std::string Trimmed(const std::string& text)
{
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos)
        return {};
    return text.substr(start, text.find_last_not_of(' ') - start + 1);
}

// A line of spaces alone counts as indented by its whole length.
std::size_t IndentOf(const std::string& line)
{
    const std::size_t start = line.find_first_not_of(' ');
    return start == std::string::npos ? line.size() : start;
}

// What "openssl x509" says of the DER certificate in the file, with the options given.
class OpensslView
{
public:
    // Just the path is kept, and every query runs openssl anew, so the file has to stay in place
    // for as long as the view is used.
    explicit OpensslView(std::string derFile) : m_file(std::move(derFile)) {}

    std::string Run(const std::string& options) const
    {
        // The file name is quoted, but the options are not: one string may carry several, such as
        // "-startdate -dateopt iso_8601". Because of this they must not hold text that the shell
        // would interpret.
        return CommandOutput("openssl x509 -inform DER -in " + Quoted(m_file) + " -noout " +
                             options);
    }

    // The text after "key=" on the line that "openssl x509 <option>" writes.
    std::string Value(const std::string& option) const
    {
        // Takes the first line of the output; without a line break, find gives npos and substr
        // takes everything.
        const std::string line = Trimmed(Run(option).substr(0, Run(option).find('\n')));
        // Cuts at the first '=', so "serial=F1E2" gives "F1E2". Without a '=', npos + 1 wraps to 0
        // and the whole line comes back, which for a failed command is empty.
        return line.substr(line.find('=') + 1);
    }

    // The name's attributes, one "type=value" a line, in the certificate's order.
    Lines Name(const std::string& which) const
    {
        // sep_multiline puts each attribute on a line under the heading, sname asks for short type
        // names such as CN, and utf8 keeps letters outside ASCII readable.
        Lines lines = SplitLines(Run("-" + which + " -nameopt sep_multiline,utf8,sname"));
        Lines attributes;
        // Starts at 1 to skip the heading line. After a failed command there are no lines, and the
        // result is an empty list.
        for (std::size_t i = 1; i < lines.size(); ++i)
            attributes.push_back(Trimmed(lines[i]));
        return attributes;
    }

    // The text after "key: " on the first line of "-text" that holds it.
    std::string TextField(const std::string& key) const
    {
        for (const std::string& line : SplitLines(Run("-text"))) {
            const std::string trimmed = Trimmed(line);
            // Searching backwards from position 0 can match at the start only, so a key that
            // appears later in a line does not count. The + 2 below skips the colon and the space.
            if (trimmed.rfind(key + ": ", 0) == 0)
                return trimmed.substr(key.size() + 2);
        }
        // A missing key gives a text that no field should equal, so the comparison fails and its
        // message names the key.
        return "(no " + key + ")";
    }

    // One entry of the extensions section of "-text", cut into its heading and the value lines
    // beneath it.
    struct Extension
    {
        // The heading up to its last colon: openssl's name for the extension, or the dotted number
        // of a type it does not know.
        std::string name;
        bool critical;
        // Without their indentation.
        Lines lines;
    };
    // Reads the section by indentation alone. Headings stand four columns deeper than "X509v3
    // extensions:", value lines deeper still, and the first line that is shallower than a heading
    // ends the section.
    std::vector<Extension> Extensions() const
    {
        std::vector<Extension> extensions;
        const Lines text = SplitLines(Run("-text"));
        std::size_t headingIndent = 0;
        bool inside = false;
        for (const std::string& line : text) {
            const std::string trimmed = Trimmed(line);
            if (trimmed == "X509v3 extensions:") {
                inside = true;
                // With the section title at column 8, headings are expected at column 12, and a
                // line at column 16 belongs to the heading above it.
                headingIndent = IndentOf(line) + 4;
                continue;
            }
            // OpenSSL 3.5 ends some extensions with an empty line.
            if (!inside || trimmed.empty())
                continue;
            // Empty lines are skipped before this check; their indent of 0 would otherwise end the
            // section early.
            if (IndentOf(line) < headingIndent)
                break;
            if (IndentOf(line) == headingIndent) {
                // What follows the last colon tells criticality: "X509v3 Key Usage: critical"
                // splits into the name and "critical", while a heading that ends at its colon
                // leaves an empty rest and counts as not critical.
                const std::size_t colon = trimmed.rfind(':');
                extensions.push_back({trimmed.substr(0, colon),
                                      Trimmed(trimmed.substr(colon + 1)) == "critical",
                                      {}});
            } else if (!extensions.empty()) {
                // Trimming loses the nesting of the value lines, so whoever compares them has to
                // trim the other side too.
                extensions.back().lines.push_back(trimmed);
            }
        }
        return extensions;
    }

private:
    std::string m_file;
};

// Builds the same "type=value" lines as OpensslView::Name, so that the two lists can be compared
// directly, order included.
Lines DetailsName(const std::vector<NameAttribute>& name)
{
    Lines attributes;
    for (const NameAttribute& attribute : name)
        attributes.push_back(attribute.type + "=" + Utf8(attribute.value));
    return attributes;
}

// openssl's "2024-01-15 09:30:00Z" as the details write it.
std::string IsoTimeInUtc(std::string time)
{
    // The empty check has to come before back(). An empty time, as left by a failed command,
    // passes through unchanged and so fails the comparison.
    if (!time.empty() && time.back() == 'Z')
        time.replace(time.size() - 1, 1, " UTC");
    return time;
}

// The stream is a temporary that closes at the end of the statement, so the file is complete
// before openssl is started on it.
void WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// Stream buffer iterators take the bytes raw, whitespace included. A file that cannot be opened
// gives an empty result, which callers have to check.
Bytes ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Every field the details read, against openssl's reading of the same file. An extension that
// the details could not decode is compared by name and criticality only: openssl then prints
// its bytes as if they were text.
void ExpectOpensslAgrees(const std::string& derFile, const CertificateDetails& details)
{
    const OpensslView openssl(derFile);
    // A failed ASSERT leaves this helper but not the test that called it; the caller's own checks
    // still run.
    ASSERT_TRUE(details.decoded);
    EXPECT_EQ(DetailsName(details.subject), openssl.Name("subject"));
    EXPECT_EQ(DetailsName(details.issuer), openssl.Name("issuer"));
    // openssl prints the version together with the number stored in the certificate, which counts
    // from zero: version 3 appears as "3 (0x2)".
    EXPECT_EQ(std::to_string(details.version) + " (0x" + std::to_string(details.version - 1) + ")",
              openssl.TextField("Version"));
    EXPECT_EQ(Utf8(details.serialNumber), openssl.Value("-serial"));
    EXPECT_EQ(Utf8(details.validFrom), IsoTimeInUtc(openssl.Value("-startdate -dateopt iso_8601")));
    EXPECT_EQ(Utf8(details.validTo), IsoTimeInUtc(openssl.Value("-enddate -dateopt iso_8601")));
    EXPECT_EQ(Utf8(details.signatureAlgorithm), openssl.TextField("Signature Algorithm"));
    EXPECT_EQ(Utf8(details.publicKeyAlgorithm), openssl.TextField("Public Key Algorithm"));
    EXPECT_EQ("(" + std::to_string(details.publicKeyBits) + " bit)",
              openssl.TextField("Public-Key"));
    // Keys without a named curve have no "ASN1 OID" line, and TextField would answer "(no ASN1
    // OID)".
    if (!details.publicKeyCurve.empty()) {
        EXPECT_EQ(Utf8(details.publicKeyCurve), openssl.TextField("ASN1 OID"));
    }
    EXPECT_EQ(Utf8(details.sha256Fingerprint), openssl.Value("-fingerprint -sha256"));
    EXPECT_EQ(Utf8(details.sha1Fingerprint), openssl.Value("-fingerprint -sha1"));

    const std::vector<OpensslView::Extension> expected = openssl.Extensions();
    // Has to be an ASSERT, because the loop indexes both lists with the same counter.
    ASSERT_EQ(details.extensions.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const ExtensionDetails& extension = details.extensions[i];
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(extension.name, expected[i].name);
        EXPECT_EQ(extension.critical, expected[i].critical);
        if (!extension.decoded)
            continue;
        Lines lines;
        // The details keep the inner indentation of nested lines, while OpensslView has dropped
        // it, so it is trimmed here before comparing.
        for (const wxString& line : extension.lines)
            lines.push_back(Trimmed(Utf8(line)));
        EXPECT_EQ(lines, expected[i].lines);
    }
}

// Returns the first match or null. The pointer leads into the details passed in, so these must
// outlive it and their list of extensions must not change meanwhile.
const ExtensionDetails* FindExtension(const CertificateDetails& details, const std::string& name)
{
    for (const ExtensionDetails& extension : details.extensions)
        if (extension.name == name)
            return &extension;
    return nullptr;
}

// ---- The demonstration card's certificates ---------------------------------------------

struct DemoCase
{
    // Becomes the end of the test's name, so it has to be unique among the cases and made of
    // letters, digits or underscores.
    const char* name;
    Purpose purpose;
    // Key usage and extended key usage, in openssl's words.
    const char* keyUsage;
    // Like keyUsage, this is the one line expected for the extension, with several usages joined
    // by a comma and a space.
    const char* extendedKeyUsage;
};

class DemoCertificateDetailsTest : public testing::TestWithParam<DemoCase>
{
};

TEST_P(DemoCertificateDetailsTest, EveryFieldIsWhatOpensslReads)
{
    // Declared first so that the folder is still there while ExpectOpensslAgrees runs openssl on
    // the file in it.
    const ScratchFolder folder;
    const Bytes der =
        personalisation::MakeCertificate(personalisation::DemoHolderRequest(GetParam().purpose));
    ASSERT_FALSE(der.empty());
    // The same bytes go to the file for openssl and from memory to the reader, so a difference can
    // only come from the reading.
    WriteBytes(folder.Path("holder.der"), der);

    const CertificateDetails details = ReadCertificateDetails(der.data(), der.size());
    ExpectOpensslAgrees(folder.Path("holder.der"), details);

    // The names as the holder's card carries them, UTF-8 intact.
    EXPECT_EQ(DetailsName(details.subject), (Lines{"CN=Dārta Smilškalne", "SN=Smilškalne",
                                                   "GN=Dārta", "serialNumber=PNOLV-120389-10111"}));
    EXPECT_EQ(DetailsName(details.issuer), Lines{"CN=Izdomātais eID Sertifikācijas Centrs"});
    // Agreement with openssl shows that the reading is right; the fixed dates, names and usages
    // also pin what the demonstration certificates contain.
    EXPECT_EQ(Utf8(details.validFrom), "2024-01-15 09:30:00 UTC");
    EXPECT_EQ(Utf8(details.validTo), "2029-01-14 23:59:59 UTC");
    const ExtensionDetails* keyUsage = FindExtension(details, "X509v3 Key Usage");
    ASSERT_NE(keyUsage, nullptr);
    EXPECT_EQ(keyUsage->kind, ExtensionKind::KeyUsage);
    ASSERT_EQ(keyUsage->lines.size(), 1u);
    EXPECT_EQ(Utf8(keyUsage->lines[0]), GetParam().keyUsage);
    const ExtensionDetails* extendedKeyUsage = FindExtension(details, "X509v3 Extended Key Usage");
    ASSERT_NE(extendedKeyUsage, nullptr);
    EXPECT_EQ(extendedKeyUsage->kind, ExtensionKind::ExtendedKeyUsage);
    ASSERT_EQ(extendedKeyUsage->lines.size(), 1u);
    EXPECT_EQ(Utf8(extendedKeyUsage->lines[0]), GetParam().extendedKeyUsage);
}

// The last argument names the instances after the cases, so a failure ends in "/Ciphering" rather
// than in "/2".
INSTANTIATE_TEST_SUITE_P(
    Card, DemoCertificateDetailsTest,
    testing::Values(DemoCase{"Authentication", Purpose::SslClient, "Digital Signature",
                             "TLS Web Client Authentication"},
                    DemoCase{"Signature", Purpose::SmimeSigning,
                             "Digital Signature, Non Repudiation", "E-mail Protection"},
                    DemoCase{"Ciphering", Purpose::SmimeEncryption,
                             "Key Encipherment, Data Encipherment", "E-mail Protection"}),
    [](const testing::TestParamInfo<DemoCase>& info) { return std::string(info.param.name); });

// ---- A certificate with odd parts -------------------------------------------------------

const char kOddConfig[] = R"(oid_section = invented_oids
[invented_oids]
inventedAttribute = 1.3.6.1.4.1.55555.3
[req]
distinguished_name = dn
x509_extensions = odd
string_mask = utf8only
utf8 = yes
[dn]
[odd]
keyUsage = critical,DER:05:00
extendedKeyUsage = clientAuth,emailProtection,1.3.6.1.4.1.55555.7
certificatePolicies = 1.3.6.1.4.1.55555.1.2,2.23.140.1.2.1
subjectAltName = email:janis.berzins@example.invalid,DNS:kelvane.example,IP:192.0.2.7,URI:https://kelvane.example/holder
authorityInfoAccess = OCSP;URI:http://127.0.0.1:9/ocsp,caIssuers;URI:http://ca.example.invalid/ca.der
crlDistributionPoints = URI:http://ca.example.invalid/holders.crl
1.3.6.1.4.1.55555.9 = critical,DER:01:02:03:FF
basicConstraints = CA:FALSE
subjectKeyIdentifier = none
authorityKeyIdentifier = none
)";

// A slash starts each attribute, and their order is the order in the certificate. The comma in the
// organisation is plain text here. inventedAttribute is a usable name because the configuration's
// oid_section defines it.
const char kOddSubject[] = "/C=LV/O=Izdomāta Iestāde, SIA/OU=Pārbaude"
                           "/inventedAttribute=Nezināms atribūts/CN=Jānis Bērziņš"
                           "/serialNumber=PNOLV-010101-00000";

// Makes the certificate anew for each test, with a fresh key and the current time, so fingerprints
// and dates cannot be written into the expectations.
class OddCertificateDetailsTest : public testing::Test
{
protected:
    // An ASSERT that fails here keeps the test body from running, so the tests may take m_der to
    // be filled.
    void SetUp() override
    {
        // The temporary stream closes with this statement, so the configuration is fully written
        // before openssl reads it.
        std::ofstream(m_folder.Path("odd.cnf")) << kOddConfig;
        // The echo runs only if openssl succeeds, so the output is "made" and a line break on
        // success and empty otherwise. The command is long because it sets everything that the
        // tests later expect: curve, serial number and subject.
        const std::string made =
            CommandOutput("openssl req -x509 -new -config " + Quoted(m_folder.Path("odd.cnf")) +
                          " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout " +
                          Quoted(m_folder.Path("odd.key")) + " -outform DER -out " +
                          Quoted(DerFile()) + " -days 30 -set_serial 0xF1E2D3C4B5A69788 -subj " +
                          Quoted(kOddSubject) + " 2>/dev/null && echo made");
        ASSERT_EQ(made, "made\n") << "openssl could not make the certificate";
        m_der = ReadBytes(DerFile());
        ASSERT_FALSE(m_der.empty());
    }

    std::string DerFile() const { return m_folder.Path("odd.der"); }

    // The test framework builds a new fixture object for every test, so tests never share this
    // folder.
    ScratchFolder m_folder;
    Bytes m_der;
};

TEST_F(OddCertificateDetailsTest, EveryFieldIsWhatOpensslReads)
{
    const CertificateDetails details = ReadCertificateDetails(m_der.data(), m_der.size());
    ExpectOpensslAgrees(DerFile(), details);

    // The invented attribute shows as its dotted number, since its name exists only in the
    // configuration used to make the certificate.
    EXPECT_EQ(DetailsName(details.subject),
              (Lines{"C=LV", "O=Izdomāta Iestāde, SIA", "OU=Pārbaude",
                     "1.3.6.1.4.1.55555.3=Nezināms atribūts", "CN=Jānis Bērziņš",
                     "serialNumber=PNOLV-010101-00000"}));
    EXPECT_EQ(Utf8(details.publicKeyCurve), "prime256v1");
    EXPECT_EQ(details.publicKeyBits, 256);
    // The first byte, F1, has its top bit set, so DER stores a zero byte before it to keep the
    // number positive; that byte must not show.
    EXPECT_EQ(Utf8(details.serialNumber), "F1E2D3C4B5A69788");

    // The kinds follow the order of the configuration. The invented extension and the basic
    // constraints both come out as Other, and the two key identifiers set to "none" add no entry,
    // which leaves eight.
    std::vector<ExtensionKind> kinds;
    for (const ExtensionDetails& extension : details.extensions)
        kinds.push_back(extension.kind);
    EXPECT_EQ(kinds,
              (std::vector<ExtensionKind>{
                  ExtensionKind::KeyUsage, ExtensionKind::ExtendedKeyUsage,
                  ExtensionKind::CertificatePolicies, ExtensionKind::SubjectAlternativeNames,
                  ExtensionKind::AuthorityInformationAccess, ExtensionKind::CrlDistributionPoints,
                  ExtensionKind::Other, ExtensionKind::Other}));
}

// What openssl cannot decode either comes as the bytes the configuration gave.
TEST_F(OddCertificateDetailsTest, WhatCannotBeDecodedKeepsItsBytes)
{
    const CertificateDetails details = ReadCertificateDetails(m_der.data(), m_der.size());
    const ExtensionDetails* keyUsage = FindExtension(details, "X509v3 Key Usage");
    ASSERT_NE(keyUsage, nullptr);
    // The configuration gave 05:00, which is an ASN.1 NULL where key usage needs a bit string. The
    // extension keeps its name and criticality, and its lines hold the raw bytes instead.
    EXPECT_FALSE(keyUsage->decoded);
    EXPECT_TRUE(keyUsage->critical);
    // Undecoded bytes come as a single line of two-digit uppercase hex numbers with spaces
    // between.
    EXPECT_EQ(keyUsage->lines, std::vector<wxString>{"05 00"});
    const ExtensionDetails* unknown = FindExtension(details, "1.3.6.1.4.1.55555.9");
    ASSERT_NE(unknown, nullptr);
    EXPECT_FALSE(unknown->decoded);
    EXPECT_TRUE(unknown->critical);
    EXPECT_EQ(unknown->lines, std::vector<wxString>{"01 02 03 FF"});
}

// The whole text, in English, with the values that change from run to run (dates and
// fingerprints) taken from openssl.
TEST_F(OddCertificateDetailsTest, TheTextNamesEveryFieldAndSaysWhatCouldNotBeDecoded)
{
    const OpensslView openssl(DerFile());
    const std::string text =
        Utf8(CertificateDetailsText(ReadCertificateDetails(m_der.data(), m_der.size())));
    // One block serves for both subject and issuer, because the certificate is self-signed and the
    // two names are equal.
    const std::string name = "    Country (C): LV\n"
                             "    Organisation (O): Izdomāta Iestāde, SIA\n"
                             "    Organisational unit (OU): Pārbaude\n"
                             "    1.3.6.1.4.1.55555.3: Nezināms atribūts\n"
                             "    Common name (CN): Jānis Bērziņš\n"
                             "    Serial number (serialNumber): PNOLV-010101-00000\n";
    // The six kinds with a heading of their own come first, then those of kind Other together
    // under "Other extensions", each with its own name and its values four columns deeper.
    const std::string expected =
        "Subject\n" + name + "Issuer\n" + name +
        "Version: 3\n"
        "Serial number: F1E2D3C4B5A69788\n"
        "Valid from: " +
        IsoTimeInUtc(openssl.Value("-startdate -dateopt iso_8601")) +
        "\n"
        "Valid to: " +
        IsoTimeInUtc(openssl.Value("-enddate -dateopt iso_8601")) +
        "\n"
        "Signature algorithm: ecdsa-with-SHA256\n"
        "Public key algorithm: id-ecPublicKey (prime256v1)\n"
        "Public key size: 256 bits\n"
        "Key usage (critical)\n"
        "    could not be decoded: 05 00\n"
        "Extended key usage\n"
        "    TLS Web Client Authentication, E-mail Protection, 1.3.6.1.4.1.55555.7\n"
        "Certificate policies\n"
        "    Policy: 1.3.6.1.4.1.55555.1.2\n"
        "    Policy: 2.23.140.1.2.1\n"
        "Subject alternative names\n"
        "    email:janis.berzins@example.invalid, DNS:kelvane.example, IP Address:192.0.2.7, "
        "URI:https://kelvane.example/holder\n"
        "Authority information access\n"
        "    OCSP - URI:http://127.0.0.1:9/ocsp\n"
        "    CA Issuers - URI:http://ca.example.invalid/ca.der\n"
        "CRL distribution points\n"
        "    Full Name:\n"
        "      URI:http://ca.example.invalid/holders.crl\n"
        "Other extensions\n"
        "    1.3.6.1.4.1.55555.9 (critical)\n"
        "        could not be decoded: 01 02 03 FF\n"
        "    X509v3 Basic Constraints\n"
        "        CA:FALSE\n"
        "SHA-256 fingerprint: " +
        openssl.Value("-fingerprint -sha256") +
        "\n"
        "SHA-1 fingerprint: " +
        openssl.Value("-fingerprint -sha1") + "\n";
    // Comparing the whole text also catches a line too many or a changed order, which searching
    // for single lines would miss.
    EXPECT_EQ(text, expected);
}

// ---- Edge cases ---------------------------------------------------------------------------

TEST(CertificateDetailsText, AnExtensionTheCertificateLacksIsNone)
{
    const Bytes der =
        personalisation::MakeCertificate(personalisation::DemoHolderRequest(Purpose::SslClient));
    const std::string text =
        Utf8(CertificateDetailsText(ReadCertificateDetails(der.data(), der.size())));
    // The line breaks at both ends make each search match whole lines. The last entry is an
    // extension the certificate does have, to show that "none" is not written for everything.
    for (const char* line :
         {"\nCertificate policies: none\n", "\nSubject alternative names: none\n",
          "\nAuthority information access: none\n", "\nCRL distribution points: none\n",
          "\nKey usage (critical)\n    Digital Signature\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " not in:\n" << text;
}

// The card's authentication certificate, changed and signed anew with a throwaway key; empty
// if OpenSSL refuses the change.
template <class Change> Bytes ChangedCardCertificate(Change change)
{
    // Decodes the made certificate, hands it to the change, signs it and encodes it again. The
    // change returns whether it worked, and callers must check for an empty result before they
    // read on.
    const Bytes made =
        personalisation::MakeCertificate(personalisation::DemoHolderRequest(Purpose::SslClient));
    // d2i_X509 moves the pointer it is given past what it read, so it gets a separate one.
    const unsigned char* cursor = made.data();
    const X509Ptr certificate(d2i_X509(nullptr, &cursor, static_cast<long>(made.size())));
    if (!certificate || !change(certificate.get()))
        return {};
    EVP_PKEY* key = EVP_EC_gen("prime256v1");
    // Signing does more than replace the signature: it makes OpenSSL encode the contents afresh.
    // Without it, i2d_X509 could write the encoding kept from parsing, without the change.
    const bool signedAnew = key && X509_sign(certificate.get(), key, EVP_sha256()) > 0;
    EVP_PKEY_free(key);
    unsigned char* der = nullptr;
    // With a null der, i2d_X509 allocates the buffer itself and returns its length, or a negative
    // number on failure.
    const int length = signedAnew ? i2d_X509(certificate.get(), &der) : 0;
    // On failure der is null and the length is taken as 0, so the range is empty and so is the
    // result.
    Bytes bytes(der, der + std::max(length, 0));
    OPENSSL_free(der);
    return bytes;
}

// A name attribute that is no text: a structure where a string belongs, which OpenSSL keeps
// as it came.
TEST(CertificateDetails, AnAttributeThatIsNoTextShowsItsBytes)
{
    const Bytes der = ChangedCardCertificate([](X509* certificate) {
        const unsigned char odd[] = {0x30, 0x03, 0x02, 0x01, 0x07};
        X509_NAME_ENTRY* entry = X509_NAME_ENTRY_new();
        // Set apart from the name, the bytes go in as they are, with the type given.
        const bool added =
            entry && X509_NAME_ENTRY_set_object(entry, OBJ_nid2obj(NID_organizationName)) == 1 &&
            X509_NAME_ENTRY_set_data(entry, V_ASN1_SEQUENCE, odd, sizeof odd) == 1 &&
            X509_NAME_add_entry(X509_get_subject_name(certificate), entry, -1, 0) == 1;
        X509_NAME_ENTRY_free(entry);
        return added;
    });
    ASSERT_FALSE(der.empty());
    const CertificateDetails details = ReadCertificateDetails(der.data(), der.size());

    // The demonstration holder has four subject attributes, so the appended one is the fifth, at
    // index 4.
    ASSERT_EQ(details.subject.size(), 5u);
    EXPECT_EQ(details.subject[4].type, "O");
    EXPECT_FALSE(details.subject[4].decoded);
    EXPECT_EQ(Utf8(details.subject[4].value), "30 03 02 01 07");
    EXPECT_NE(Utf8(CertificateDetailsText(details))
                  .find("\n    Organisation (O): could not be decoded: 30 03 02 01 07\n"),
              std::string::npos);
}

// A name cannot make a line of its own, nor turn the text's direction: a line break, a tab and
// the right-to-left override show as their numbers. A byte that is no UTF-8, which OpenSSL
// copies from an alternative name as it is, shows as U+FFFD and the rest of the name stays.
TEST(CertificateDetails, NoValueMakesAFieldAppearThatTheCertificateLacks)
{
    personalisation::CertificateRequest request =
        personalisation::DemoHolderRequest(Purpose::SslClient);
    // Printed as it is, the line break would start a line that looks like the fingerprint field of
    // the text.
    request.commonName = "Dārta\nSHA-256 fingerprint: 00:11\t\u202Eenlakšlims";
    const Bytes named = personalisation::MakeCertificate(request);
    const CertificateDetails forged = ReadCertificateDetails(named.data(), named.size());
    ASSERT_FALSE(forged.subject.empty());
    // The doubled backslashes stand for one real backslash each: the value holds the four
    // characters \x0A where the line break was, and the letters outside ASCII stay as they were.
    EXPECT_EQ(Utf8(forged.subject[0].value),
              "Dārta\\x0ASHA-256 fingerprint: 00:11\\x09\\u202Eenlakšlims");

    const Bytes alternative = ChangedCardCertificate([](X509* certificate) {
        // A DNS name of "a", the byte E9 and "b".
        X509_EXTENSION* extension =
            X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, "DER:30:05:82:03:61:E9:62");
        // X509_add_ext adds a copy as well, so the extension made here is freed in either case.
        const bool added = extension && X509_add_ext(certificate, extension, -1) == 1;
        X509_EXTENSION_free(extension);
        return added;
    });
    ASSERT_FALSE(alternative.empty());
    const CertificateDetails details =
        ReadCertificateDetails(alternative.data(), alternative.size());
    const ExtensionDetails* names = FindExtension(details, "X509v3 Subject Alternative Name");
    ASSERT_NE(names, nullptr);
    // The stray byte must not cost the whole line: the letters on both sides of it have to
    // survive.
    ASSERT_EQ(names->lines.size(), 1u);
    EXPECT_EQ(Utf8(names->lines[0]), "DNS:a\uFFFDb");
}

TEST(CertificateDetails, BytesThatAreNoCertificateSaySo)
{
    const Bytes whole =
        personalisation::MakeCertificate(personalisation::DemoHolderRequest(Purpose::SslClient));
    // The first half of a real certificate begins correctly, but its outer length promises more
    // bytes than follow.
    const Bytes cut(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2));
    // Three ways to fail: no bytes at all, a well-formed structure that holds a lone integer, and
    // the certificate cut short. Each has to give decoded as false and a text of one sentence
    // without any fields.
    for (const Bytes& bytes : {Bytes{}, Bytes{0x30, 0x03, 0x02, 0x01, 0x01}, cut}) {
        const CertificateDetails details = ReadCertificateDetails(bytes.data(), bytes.size());
        EXPECT_FALSE(details.decoded);
        EXPECT_EQ(Utf8(CertificateDetailsText(details)), "The certificate could not be decoded.\n");
    }
}

} // namespace
