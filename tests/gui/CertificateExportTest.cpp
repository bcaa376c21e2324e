// Saving a certificate page's certificate: the file dialog, DER for ".cer" and BASE64 for any
// other name, the exact bytes of the files, and the failures that leave nothing half-written.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <gtest/gtest.h>

#include "CaseName.h"
#include "DialogTesting.h"
#include "FileBytes.h"
#include "HolderCertificates.h"
#include "KelvaneAppTest.h"
#include "MainWindowAccess.h"
#include "cert/OpenSslPointers.h"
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

// A folder the user may not write in. Root may write in any folder of the disk, so a test run
// as root takes /proc, where nobody can create a file.
class UnwritableFolderTest : public CertificateExportTest,
                             public ::testing::WithParamInterface<CertificatePage>
{
protected:
    std::string UnwritableFolder()
    {
        if (geteuid() == 0)
            return "/proc";
        const std::string folder = Home() + "/read-only";
        fs::create_directory(folder);
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        return folder;
    }
};

TEST_P(UnwritableFolderTest, IsReportedOnTwoLinesAfterTheLogLineAndLeavesNoFile)
{
    const CertificatePage page = GetParam();
    const std::string folder = UnwritableFolder();
    const std::string path = folder + "/kelvane-holder-" + KindWord(page) + ".cer";

    wxTEST_DIALOG(m_window.Click(ExportButton(page)), ExpectSaveFile(Title(page), kWildcard, path),
                  ExpectError(ErrorBoxText(page), [&] {
                      EXPECT_EQ(NewLogMessages(), (std::vector<std::string>{
                                                      ExportingLine(page, true, path), kIoError}));
                  }));

    EXPECT_EQ(NewLogMessages().size(), 2u);
    EXPECT_FALSE(fs::exists(path));
    if (folder != "/proc") {
        EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnwritableFolderTest,
                         ::testing::Values(CertificatePage::Authentication,
                                           CertificatePage::Signature, CertificatePage::Ciphering),
                         [](const ::testing::TestParamInfo<CertificatePage>& info) {
                             const std::string word = KindWord(info.param);
                             return std::string(1, static_cast<char>(std::toupper(word[0]))) +
                                    word.substr(1);
                         });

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
