// Saving a certificate page's certificate: the file dialog, DER for ".cer" and BASE64 for any
// other name, the exact bytes of the files, and the failures that leave nothing half-written,
// told in the holder's language.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/resource.h>

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <gtest/gtest.h>

#include "CaseName.h"
#include "DialogTesting.h"
#include "FileBytes.h"
#include "FileModesHonoured.h"
#include "HolderCertificates.h"
#include "KelvaneAppTest.h"
#include "MainWindowAccess.h"
#include "cert/OpenSslPointers.h"
#include "gui/KelvaneFrame.h"
#include "gui/MyKelvaneFrame.h"

namespace fs = std::filesystem;

namespace {

const char kWildcard[] =
    "DER binary certificate (*.cer)|*.cer|BASE-64 certificate (*.crt;*.pem)|*.crt;*.pem";
const char kBegin[] = "-----BEGIN CERTIFICATE-----\n";
const char kEnd[] = "-----END CERTIFICATE-----\n";
const char kExported[] = "Certificate exported successfully";
const char kIoError[] = "I/O error while writing certificate";

std::string KindWord(CertificatePage page)
{
    switch (page) {
    case CertificatePage::Authentication:
        return "authentication";
    case CertificatePage::Signature:
        return "signature";
    case CertificatePage::Ciphering:
        break;
    }
    return "ciphering";
}

const Der& CardBytes(CertificatePage page)
{
    switch (page) {
    case CertificatePage::Authentication:
        return LatvianHolder().authentication;
    case CertificatePage::Signature:
        return LatvianHolder().signature;
    case CertificatePage::Ciphering:
        break;
    }
    return LatvianHolder().ciphering;
}

std::string Title(CertificatePage page)
{
    return "Please choose where to save the " + KindWord(page) + " certificate";
}

std::string ExportingLine(CertificatePage page, bool der, const std::string& path)
{
    return "Exporting " + KindWord(page) + " certificate in " + (der ? "DER binary" : "BASE64") +
           " encoding to file \"" + path + "\"";
}

std::string ErrorBoxText(CertificatePage page)
{
    return "Failed to write the " + KindWord(page) +
           " certificate to the selected file.\nPlease check disk permissions";
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string AsText(const Der& der)
{
    return std::string(der.begin(), der.end());
}

// The names in the folder, sorted: a file left behind shows here.
std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// What `openssl x509` reads from a BASE64 file: the certificate's DER bytes, empty when it
// reads no certificate.
std::string DerReadBack(const std::string& base64File)
{
    BioPtr in(BIO_new_mem_buf(base64File.data(), static_cast<int>(base64File.size())));
    X509Ptr certificate(PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr));
    if (!certificate)
        return {};
    unsigned char* der = nullptr;
    const int length = i2d_X509(certificate.get(), &der);
    if (length <= 0)
        return {};
    std::string bytes(reinterpret_cast<const char*>(der), static_cast<std::size_t>(length));
    OPENSSL_free(der);
    return bytes;
}

// The lines of a text, each without its line feed; the text must end with one.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// For the duration of a test step: no file of the process may grow past `bytes`, and a write
// that would is refused (EFBIG) instead of ending the process.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        m_previousHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        signal(SIGXFSZ, m_previousHandler);
    }
    bool Active() const { return m_active; }

private:
    rlimit m_previous{};
    sighandler_t m_previousHandler;
    bool m_active = false;
};

class CertificateExportTest : public KelvaneAppTest
{
protected:
    void SetUp() override
    {
        KelvaneAppTest::SetUp();
        LoadSimState(ReaderStateText("Kestrava Duo Reader 00 00", HolderCardText()));
        ASSERT_TRUE(StartKelvane());
        m_window.ClickConnect();
        ASSERT_NE(m_window.ConnectedSlot(), std::nullopt) << "the holder's card was not read";
        m_folder = Home() + "/certificates";
        fs::create_directory(m_folder);
        MarkLog();
    }

    std::string PathIn(const std::string& name) const { return m_folder + "/" + name; }

    // Presses the page's "Export Certificate" and names the file in the dialog.
    void ExportTo(CertificatePage page, const std::string& path)
    {
        wxTEST_DIALOG(m_window.Click(ExportButton(page)),
                      ExpectSaveFile(Title(page), kWildcard, path));
    }

    // Puts these bytes on a page as if the card held them.
    void ShowBytes(CertificatePage page, const std::string& bytes)
    {
        wxMemoryBuffer buffer;
        buffer.AppendData(bytes.data(), bytes.size());
        const CertificateKind kind =
            page == CertificatePage::Authentication ? CertificateKind::Authentication
            : page == CertificatePage::Signature    ? CertificateKind::Signature
                                                    : CertificateKind::Ciphering;
        Window().ShowCertificate(kind, "", "", "", "", "", "", buffer);
    }

    wxButton* ExportButton(CertificatePage page) { return m_window.Page(page).buttons[0]; }

    MainWindowTestAccess m_window;
    std::string m_folder;
};

// The name the user types decides the encoding, not the file type the dialog shows.
struct NamedFile
{
    const char* name;
    CertificatePage page;
    std::string fileName;
    bool der;
};

void PrintTo(const NamedFile& c, std::ostream* out)
{
    *out << c.name;
}

class ExportByNameTest : public CertificateExportTest,
                         public ::testing::WithParamInterface<NamedFile>
{
};

TEST_P(ExportByNameTest, WritesTheCardsCertificateInTheEncodingOfTheName)
{
    const NamedFile& c = GetParam();
    const std::string path = PathIn(c.fileName);

    ExportTo(c.page, path);

    EXPECT_EQ(NewLogMessages(),
              (std::vector<std::string>{ExportingLine(c.page, c.der, path), kExported}));
    EXPECT_EQ(FolderEntries(m_folder), std::vector<std::string>{c.fileName});
    const std::string file = ReadFileBytes(path);
    if (c.der) {
        EXPECT_EQ(file, AsText(CardBytes(c.page)));
        return;
    }
    EXPECT_EQ(DerReadBack(file), AsText(CardBytes(c.page)));
    EXPECT_EQ(file.find('\r'), std::string::npos);
    ASSERT_TRUE(file.ends_with("\n"));
    const std::vector<std::string> lines = Lines(file);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front() + "\n", kBegin);
    EXPECT_EQ(lines.back() + "\n", kEnd);
    for (std::size_t line = 1; line + 2 < lines.size(); ++line)
        EXPECT_EQ(lines[line].size(), 64u) << "line " << line;
    EXPECT_LE(lines[lines.size() - 2].size(), 64u);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ExportByNameTest,
    ::testing::Values(
        NamedFile{"CerIsDer", CertificatePage::Authentication, "holder.cer", true},
        NamedFile{"PemIsBase64", CertificatePage::Signature, "holder.pem", false},
        NamedFile{"CrtIsBase64", CertificatePage::Ciphering, "holder.crt", false},
        NamedFile{"UpperCaseCerIsBase64", CertificatePage::Authentication, "holder.CER", false},
        NamedFile{"NoExtensionIsBase64", CertificatePage::Signature, "holder", false},
        NamedFile{"CerInsideTheNameIsBase64", CertificatePage::Ciphering, "holder.cer.pem", false},
        NamedFile{"CerAtTheEndIsDer", CertificatePage::Signature, "holder.pem.cer", true}),
    NameOfCase());

// BASE64 files byte for byte, for certificates of the sizes where lines begin and end.
struct Base64Case
{
    const char* name;
    std::string certificate;
    std::string lines;
};

void PrintTo(const Base64Case& c, std::ostream* out)
{
    *out << c.name;
}

class Base64FileTest : public CertificateExportTest,
                       public ::testing::WithParamInterface<Base64Case>
{
};

TEST_P(Base64FileTest, HoldsTheMarkersAroundLinesOfSixtyFour)
{
    const Base64Case& c = GetParam();
    ShowBytes(CertificatePage::Signature, c.certificate);
    const std::string path = PathIn("holder.pem");

    ExportTo(CertificatePage::Signature, path);

    EXPECT_EQ(ReadFileBytes(path), kBegin + c.lines + kEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, Base64FileTest,
    ::testing::Values(Base64Case{"OneByte", "\xFF", "/w==\n"},
                      Base64Case{"ThreeBytes", "Kel", "S2Vs\n"},
                      Base64Case{"StandardAlphabet", "\xFB\xEF\xFF", "++//\n"},
                      Base64Case{"FortyEightBytesFillOneLine", std::string(48, '\0'),
                                 std::string(64, 'A') + "\n"},
                      Base64Case{"FortyNineBytesBeginASecondLine", std::string(49, '\0'),
                                 std::string(64, 'A') + "\nAA==\n"},
                      Base64Case{"SecondLineAfterAFullOne",
                                 [] {
                                     std::string bytes;
                                     for (int i = 0; i < 16; ++i)
                                         bytes += "\xFB\xEF\xBE";
                                     return bytes + "\xFF";
                                 }(),
                                 std::string(64, '+') + "\n/w==\n"}),
    NameOfCase());

TEST_F(CertificateExportTest, AnExistingFileIsReplacedWholeAndKeepsItsPermissions)
{
    const std::string path = PathIn("holder.pem");
    WriteFile(path, std::string(10000, 'x'));
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    ExportTo(CertificatePage::Authentication, path);

    EXPECT_EQ(NewLogMessages().back(), kExported);
    EXPECT_EQ(DerReadBack(ReadFileBytes(path)), AsText(LatvianHolder().authentication));
    EXPECT_TRUE(ReadFileBytes(path).ends_with(kEnd));
    EXPECT_EQ(fs::status(path).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(FolderEntries(m_folder), std::vector<std::string>{"holder.pem"});
}

TEST_F(CertificateExportTest, ALinkIsWrittenThrough)
{
    const std::string elsewhere = Home() + "/kept";
    fs::create_directory(elsewhere);
    WriteFile(elsewhere + "/holder.cer", "old");
    fs::create_symlink(elsewhere + "/holder.cer", PathIn("holder.cer"));

    ExportTo(CertificatePage::Signature, PathIn("holder.cer"));

    EXPECT_TRUE(fs::is_symlink(PathIn("holder.cer")));
    EXPECT_EQ(ReadFileBytes(elsewhere + "/holder.cer"), AsText(LatvianHolder().signature));
    EXPECT_EQ(FolderEntries(elsewhere), std::vector<std::string>{"holder.cer"});
}

// The texts of an export in the holder's language: the kind word goes into the title, the
// box and the log lines translated alike.
struct ExportWords
{
    std::string kindWord;
    std::string title;
    std::string wildcard;
    std::string errorBox;
    std::string errorCaption;
};

ExportWords WordsIn(bool latvian, CertificatePage page)
{
    if (!latvian)
        return {KindWord(page), Title(page), kWildcard, ErrorBoxText(page), "Error"};
    const std::string word = page == CertificatePage::Authentication ? "autentifikācijas"
                             : page == CertificatePage::Signature    ? "paraksta"
                                                                     : "šifrēšanas";
    return {word, "Lūdzu, izvēlieties, kur saglabāt " + word + " sertifikātu",
            "DER binārais sertifikāts (*.cer)|*.cer|BASE-64 sertifikāts (*.crt;*.pem)|*.crt;*.pem",
            "Neizdevās ierakstīt " + word +
                " sertifikātu izvēlētajā failā.\nLūdzu, pārbaudiet diska piekļuves tiesības",
            "Kļūda"};
}

// A place the holder may not write: a folder without write permission, or a file there
// without it in a folder they may write. The export is refused and the place stays as it was.
struct RefusedPlace
{
    const char* name;
    CertificatePage page;
    bool latvian;
    bool ontoReadOnlyFile;
};

void PrintTo(const RefusedPlace& c, std::ostream* out)
{
    *out << c.name;
}

class RefusedPlaceTest : public CertificateExportTest,
                         public ::testing::WithParamInterface<RefusedPlace>
{
};

TEST_P(RefusedPlaceTest, IsReportedOnTwoLinesAfterTheLogLineAndLeftAsItWas)
{
    const RefusedPlace& c = GetParam();
    if (c.latvian) {
        m_window.ChooseMenu(ID_MENU_LATVIAN);
        ProcessEvents();
        m_window.ClickConnect();
        ASSERT_NE(m_window.ConnectedSlot(), std::nullopt) << "the holder's card was not read";
        MarkLog();
    }
    const ExportWords words = WordsIn(c.latvian, c.page);
    const std::string path = PathIn("kelvane-holder-" + KindWord(c.page) + ".cer");
    const std::string previous = "the holder's earlier export\n";
    if (c.ontoReadOnlyFile) {
        WriteFile(path, previous);
        fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
    } else {
        fs::permissions(m_folder, fs::perms::owner_read | fs::perms::owner_exec);
    }
    const std::vector<std::string> before = FolderEntries(m_folder);
    const std::vector<std::string> logLines = {
        "Exporting " + words.kindWord + " certificate in DER binary encoding to file \"" + path +
            "\"",
        kIoError};

    {
        // As the holder, whom the modes bind; root would write anyway.
        const FileModesHonoured asTheHolder;
        ASSERT_TRUE(asTheHolder.InEffect());
        wxTEST_DIALOG(m_window.Click(ExportButton(c.page)),
                      ExpectSaveFile(words.title, words.wildcard, path),
                      ExpectMessageBox(words.errorBox, words.errorCaption, wxICON_ERROR, wxID_OK,
                                       [&] { EXPECT_EQ(NewLogMessages(), logLines); }));
    }

    EXPECT_EQ(NewLogMessages(), logLines);
    EXPECT_EQ(FolderEntries(m_folder), before);
    if (c.ontoReadOnlyFile) {
        EXPECT_EQ(ReadFileBytes(path), previous);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Places, RefusedPlaceTest,
    ::testing::Values(
        RefusedPlace{"AuthenticationIntoAReadOnlyFolder", CertificatePage::Authentication, false,
                     false},
        RefusedPlace{"SignatureIntoAReadOnlyFolder", CertificatePage::Signature, false, false},
        RefusedPlace{"CipheringIntoAReadOnlyFolder", CertificatePage::Ciphering, false, false},
        RefusedPlace{"SignatureOntoAReadOnlyFile", CertificatePage::Signature, false, true},
        RefusedPlace{"LatvianAuthenticationIntoAReadOnlyFolder", CertificatePage::Authentication,
                     true, false},
        RefusedPlace{"LatvianSignatureOntoAReadOnlyFile", CertificatePage::Signature, true, true},
        RefusedPlace{"LatvianCipheringIntoAReadOnlyFolder", CertificatePage::Ciphering, true,
                     false}),
    NameOfCase());

// A write that stops part-way, as on a full disk: a certificate larger than the files of the
// process may grow.
struct PartWayCase
{
    const char* name;
    std::string fileName;
    bool der;
    bool fileAlreadyThere;
};

void PrintTo(const PartWayCase& c, std::ostream* out)
{
    *out << c.name;
}

class PartWayFailureTest : public CertificateExportTest,
                           public ::testing::WithParamInterface<PartWayCase>
{
};

TEST_P(PartWayFailureTest, IsReportedAndLeavesTheFolderAsItWas)
{
    const PartWayCase& c = GetParam();
    constexpr rlim_t kLimit = 64 * 1024;
    ShowBytes(CertificatePage::Authentication, std::string(4 * kLimit, '\x5A'));
    const std::string path = PathIn(c.fileName);
    const std::string previous = "the holder's earlier export\n";
    if (c.fileAlreadyThere)
        WriteFile(path, previous);
    const std::vector<std::string> before = FolderEntries(m_folder);
    // The log must stay writable under the limit.
    ASSERT_LT(fs::file_size(LogFilePath()), kLimit / 2);

    {
        const FileSizeLimit limit(kLimit);
        ASSERT_TRUE(limit.Active());
        wxTEST_DIALOG(m_window.Click(ExportButton(CertificatePage::Authentication)),
                      ExpectSaveFile(Title(CertificatePage::Authentication), kWildcard, path),
                      ExpectError(ErrorBoxText(CertificatePage::Authentication)));
    }

    EXPECT_EQ(NewLogMessages(),
              (std::vector<std::string>{ExportingLine(CertificatePage::Authentication, c.der, path),
                                        kIoError}));
    EXPECT_EQ(FolderEntries(m_folder), before);
    if (c.fileAlreadyThere) {
        EXPECT_EQ(ReadFileBytes(path), previous);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PartWayFailureTest,
    ::testing::Values(PartWayCase{"DerNoFileBefore", "holder.cer", true, false},
                      PartWayCase{"DerOverAnExistingFile", "holder.cer", true, true},
                      PartWayCase{"Base64NoFileBefore", "holder.pem", false, false},
                      PartWayCase{"Base64OverAnExistingFile", "holder.pem", false, true}),
    NameOfCase());

TEST_F(CertificateExportTest, ACancelledDialogWritesAndSaysNothing)
{
    wxTEST_DIALOG(m_window.Click(ExportButton(CertificatePage::Signature)),
                  ExpectSaveFile(Title(CertificatePage::Signature), kWildcard, PathIn("holder.cer"))
                      .Cancelled());

    EXPECT_EQ(NewLogMessages(), std::vector<std::string>{});
    EXPECT_EQ(FolderEntries(m_folder), std::vector<std::string>{});
}

TEST_F(CertificateExportTest, AnEmptyCertificateOpensNoDialogAndSaysNothing)
{
    ShowBytes(CertificatePage::Ciphering, "");

    // Any dialog shown here would be one that no expectation answers: a failure.
    m_window.Click(ExportButton(CertificatePage::Ciphering));

    EXPECT_EQ(NewLogMessages(), std::vector<std::string>{});
    EXPECT_EQ(FolderEntries(m_folder), std::vector<std::string>{});
}

} // namespace
