// Files of the user's that are not as the program left them: a settings file it cannot keep,
// a log that cannot be written, a home folder that cannot be written, a lock file left behind
// or unreadable. Kelvane starts, works as far as it can, and leaves every file of the user's
// as it found it.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <unistd.h>

#include <gtk/gtk.h>

#include <wx/config.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include "CaseName.h"
#include "DialogTesting.h"
#include "FileModesHonoured.h"
#include "GtkKeys.h"
#include "HolderCertificates.h"
#include "InstanceLockHolder.h"
#include "KelvaneAppTest.h"
#include "MainWindowAccess.h"
#include "RealModalLoop.h"
#include "SimulatedCard.h"
#include "gui/KelvaneFrame.h"
#include "gui/MyKelvaneFrame.h"
#include "gui/MyReaderSelectionDlg.h"

namespace fs = std::filesystem;

namespace {

const std::string kBanner(92, '*');
const char kReader[] = "Kestrava Duo Reader 00 00";
const std::string kEnglishLine = "Initial GUI language = English (U.S.)";
const std::string kLatvianLine = "Initial GUI language = Latvian";
const std::vector<std::string> kDefaultStartLines = {kBanner, "Kelvane started", kEnglishLine,
                                                     "No Prefered Reader"};
const std::string kEnglishConnected = std::string("Connected to \"") + kReader + "\"";
const std::string kLatvianConnected = std::string("Pieslēgts lasītājam \"") + kReader + "\"";

// All the bytes of a literal, NULs included.
template <std::size_t N> std::string BytesOf(const char (&text)[N])
{
    return std::string(text, N - 1);
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class BadFilesTest : public KelvaneAppTest
{
protected:
    void SetUp() override
    {
        KelvaneAppTest::SetUp();
        UseEnglishSystemLanguage();
        LoadSimState(ReaderStateText(kReader, HolderCardText()));
    }

    MainWindowTestAccess WindowAccess() { return MainWindowTestAccess(Window()); }

    // The card in the reader is read and shown: the program works.
    void ExpectConnectWorks(const std::string& status = kEnglishConnected)
    {
        WindowAccess().ClickConnect();
        EXPECT_EQ(WindowAccess().ConnectedSlot(), sim_reader_first_slot(0));
        EXPECT_EQ(WindowAccess().StatusText().utf8_string(), status);
    }

    // The start line that tells why the run's changes to the settings will not be kept.
    std::string NotKeptLine(const std::string& reason) const
    {
        return "Settings changed in this run will not be saved: the settings file \"" +
               SettingsFilePath() + "\" " + reason;
    }
    std::vector<std::string> StartLinesNotKept(const std::string& reason) const
    {
        std::vector<std::string> lines = kDefaultStartLines;
        lines.push_back(NotKeptLine(reason));
        return lines;
    }

    std::string LockFilePath() const { return Home() + "/Kelvane-" + wxGetUserId().utf8_string(); }
};

// A settings file the program cannot write back as it found it, yet can read: the holder's
// language and reader still hold, the log says once why the run's changes will not be kept,
// the reader and the language the holder then chooses take effect in the run, and the file
// stays, byte for byte.
struct OddSettings
{
    const char* name;
    std::string bytes;
    // The start lines of the language and the reader.
    std::string languageLine;
    std::string readerLine;
    // Why the changes are not kept, after the file's name.
    std::string reason;
};

void PrintTo(const OddSettings& c, std::ostream* out)
{
    *out << c.name;
}

// A second reader, without a card: the one the holder chooses in the run.
const char kEmptyReader[] = "Norvik Desk Reader 01 00";

// A display language as the main window speaks it, the letters that reach its Settings menu
// and the item that chooses it.
struct WindowLanguage
{
    std::string connectButton;
    std::vector<std::string> menus;
    std::string status;
    // The box of a connect when the chosen reader holds no card: its title, and its text
    // around the reader's name.
    std::string warningTitle;
    std::string noCardBefore;
    std::string noCardAfter;
    char settingsLetter;
    char cardReaderLetter;
    int languageMenuItem;
    std::string logName;
};

const WindowLanguage kEnglish{"Connect to a card reader",
                              {"Settings", "Help"},
                              "Not connected",
                              "Warning",
                              "No card has been found on the selected reader \"",
                              "\".\nPlease insert a card or change your favorite reader in the "
                              "\"Setting\" menu.",
                              's',
                              'c',
                              ID_MENU_ENGLISH,
                              "English (U.S.)"};
const WindowLanguage kLatvian{"Pieslēgties karšu lasītājam",
                              {"Iestatījumi", "Palīdzība"},
                              "Nav pieslēgts",
                              "Brīdinājums",
                              "Izvēlētajā lasītājā \"",
                              "\" nav atrasta neviena karte.\nLūdzu, ievietojiet karti vai izvēlnē "
                              "\"Iestatījumi\" nomainiet vēlamo lasītāju.",
                              'i',
                              'k',
                              ID_MENU_LATVIAN,
                              "Latvian"};

class OddSettingsTest : public BadFilesTest, public ::testing::WithParamInterface<OddSettings>
{
protected:
    // Alt and the Settings menu's letter, then the item's letter, as the holder opens it.
    void ChooseInTheSettingsMenu(const WindowLanguage& language, char item)
    {
        PressGtkKey(Window(), gdk_unicode_to_keyval(language.settingsLetter), GDK_MOD1_MASK);
        PressGtkKey(Window(), gdk_unicode_to_keyval(item));
    }

    std::vector<std::string> WindowWords()
    {
        std::vector<std::string> words{WindowAccess().ConnectButton()->GetLabel().utf8_string(),
                                       WindowAccess().StatusText().utf8_string()};
        const wxMenuBar& menus = *Window().GetMenuBar();
        for (size_t menu = 0; menu < menus.GetMenuCount(); ++menu)
            words.push_back(menus.GetMenuLabelText(menu).utf8_string());
        return words;
    }
};

TEST_P(OddSettingsTest, KeepsTheWellFormedEntriesAndLeavesTheFileAlone)
{
    const OddSettings& c = GetParam();
    WriteSettingsFile(c.bytes);
    LoadSimState(ReaderStateText(kReader, HolderCardText()) + "[reader]\nname = " + kEmptyReader +
                 "\n");
    const bool latvian = c.languageLine == kLatvianLine;
    const WindowLanguage& first = latvian ? kLatvian : kEnglish;
    const WindowLanguage& other = latvian ? kEnglish : kLatvian;

    ASSERT_TRUE(StartKelvane());
    EXPECT_EQ(LogMessages(), (std::vector<std::string>{kBanner, "Kelvane started", c.languageLine,
                                                       c.readerLine, NotKeptLine(c.reason)}));
    ExpectConnectWorks(latvian ? kLatvianConnected : kEnglishConnected);
    MarkLog();

    // The holder chooses the empty reader in Settings > Card Reader: from whichever entry the
    // list opens on (no reader, or the card's), two steps down are the last one.
    wxTEST_DIALOG(ChooseInTheSettingsMenu(first, first.cardReaderLetter),
                  RunModal<MyReaderSelectionDlg>().Then([](MyReaderSelectionDlg& dialog) {
                      PressGtkKey(dialog, GDK_KEY_Down);
                      PressGtkKey(dialog, GDK_KEY_Down);
                      PressGtkKey(dialog, GDK_KEY_Return);
                  }));
    // Then the other language in Settings > Language, its item activated as a click on it
    // does. Its letter would do the same, but each time a letter opens a submenu GTK keeps 16
    // bytes for good, which memcheck, which runs these tests, would report.
    wxMenuItem* languageItem = Window().GetMenuBar()->FindItem(other.languageMenuItem);
    ASSERT_NE(languageItem, nullptr);
    gtk_menu_item_activate(GTK_MENU_ITEM(languageItem->GetMenuItem()));
    ProcessEvents();

    EXPECT_EQ(NewLogMessages(), (std::vector<std::string>{std::string("New prefered reader = \"") +
                                                              kEmptyReader + "\"",
                                                          "New GUI language = " + other.logName}));
    // The window built anew speaks the language chosen, and connects through the reader
    // chosen before it, which holds no card.
    EXPECT_EQ(WindowWords(), (std::vector<std::string>{other.connectButton, other.status,
                                                       other.menus[0], other.menus[1]}));
    wxTEST_DIALOG(
        WindowAccess().ClickConnect(),
        ExpectMessageBox(wxString::FromUTF8(other.noCardBefore + kEmptyReader + other.noCardAfter),
                         wxString::FromUTF8(other.warningTitle), wxICON_EXCLAMATION));
    ExitKelvane();

    EXPECT_TRUE(ReadSettingsFile() == c.bytes) << "the settings file was changed";
    const std::vector<std::string> log = LogMessages();
    EXPECT_EQ(std::count(log.begin(), log.end(), NotKeptLine(c.reason)), 1);
}

const std::string kReaderLine = std::string("Prefered reader = \"") + kReader + "\"";
const std::string kStoredReader = std::string("PreferedReader=") + kReader + "\n";

INSTANTIATE_TEST_SUITE_P(
    Files, OddSettingsTest,
    ::testing::Values(
        OddSettings{"a Latin-1 byte",
                    kStoredReader + "[Languages]\nSelected=127\n[Holder]\nName=J\xE4rvi\n",
                    kLatvianLine, kReaderLine, "is not UTF-8 text"},
        OddSettings{"a Latin-1 byte in the reader's name",
                    "PreferedReader=K\xF6nig Reader\n[Languages]\nSelected=127\n", kLatvianLine,
                    "No Prefered Reader", "is not UTF-8 text"},
        // The entry under the group that cannot be read is not taken for one of the group
        // before it.
        OddSettings{"a group that cannot be read",
                    kStoredReader + "[Languages]\nSelected=127\n[Spr\xE5k]\nSelected=60\n",
                    kLatvianLine, kReaderLine, "is not UTF-8 text"},
        OddSettings{"an entry without a name", kStoredReader + "[Languages]\n  = 1\nSelected=127\n",
                    kLatvianLine, kReaderLine, "has an entry without a name"},
        OddSettings{"more than 64 KiB, the entries around a long line",
                    kStoredReader + "[Notes]\nText=" + std::string(100 * 1024, 'x') +
                        "\n[Languages]\nSelected=127\n",
                    kLatvianLine, kReaderLine, "is larger than 64 KiB"},
        OddSettings{"binary garbage",
                    BytesOf("\x7F"
                            "ELF\x02\x01\x01\x00\x00\xFF\xFE\x00\x9C[]=\n\x01"),
                    kEnglishLine, "No Prefered Reader", "is not UTF-8 text"},
        OddSettings{"an enormous line without a line break", std::string(3 * 1024 * 1024, '='),
                    kEnglishLine, "No Prefered Reader", "is larger than 64 KiB"}),
    NameOfCase());

TEST_F(BadFilesTest, AFolderInPlaceOfTheSettingsFileIsLeftAlone)
{
    fs::create_directory(SettingsFilePath());
    std::ofstream(SettingsFilePath() + "/notes.txt") << "kept";

    ASSERT_TRUE(StartKelvane());
    EXPECT_EQ(LogMessages(), StartLinesNotKept("is not a file"));
    ExitKelvane();

    EXPECT_TRUE(fs::is_directory(SettingsFilePath()));
    EXPECT_EQ(ReadBytes(SettingsFilePath() + "/notes.txt"), "kept");
}

TEST_F(BadFilesTest, ASettingsFileThatCannotBeReadIsNotReplaced)
{
    const std::string settings = "[Languages]\nSelected=127\n";
    WriteSettingsFile(settings);
    fs::permissions(SettingsFilePath(), fs::perms::none);
    {
        FileModesHonoured asAUser;
        ASSERT_TRUE(asAUser.InEffect());

        ASSERT_TRUE(StartKelvane());
        EXPECT_EQ(LogMessages(), StartLinesNotKept("cannot be read"));
        ExitKelvane();
    }

    fs::permissions(SettingsFilePath(), fs::perms::owner_read);
    EXPECT_EQ(ReadSettingsFile(), settings);
}

// A stored preferred reader that no reader could have as its name: not a preference that
// would refuse every card, but none.
struct ImpossibleReader
{
    const char* name;
    std::string storedLine;
};

void PrintTo(const ImpossibleReader& c, std::ostream* out)
{
    *out << c.name;
}

class ImpossibleReaderTest : public BadFilesTest,
                             public ::testing::WithParamInterface<ImpossibleReader>
{
};

TEST_P(ImpossibleReaderTest, CountsAsNoPreferenceAndStaysInTheFile)
{
    const std::string settings =
        "PreferedReader=" + GetParam().storedLine + "\n[Languages]\nSelected=60\n";
    WriteSettingsFile(settings);

    ASSERT_TRUE(StartKelvane());
    EXPECT_EQ(LogMessages(), kDefaultStartLines);
    ExpectConnectWorks();
    ExitKelvane();

    EXPECT_EQ(ReadSettingsFile(), settings);
}

INSTANTIATE_TEST_SUITE_P(
    StoredValues, ImpossibleReaderTest,
    ::testing::Values(ImpossibleReader{"longer than a slot description", std::string(65, 'R')},
                      ImpossibleReader{"a very long line", std::string(20 * 1024, 'R')},
                      ImpossibleReader{"a line break", "Kestrava\\nReader"},
                      ImpossibleReader{"a tab", "Kestrava\\tReader"},
                      ImpossibleReader{"a trailing blank", "\"Kestrava Reader \""}),
    NameOfCase());

TEST_F(BadFilesTest, ALogOnAFullDiskLeavesTheProgramWorking)
{
    // Every write to /dev/full fails as on a disk with no room left.
    fs::create_directories(fs::path(LogFilePath()).parent_path());
    fs::create_symlink("/dev/full", LogFilePath());

    ASSERT_TRUE(StartKelvane());
    ExpectConnectWorks();
    ExitKelvane();

    EXPECT_NE(ReadSettingsFile().find("Selected=60"), std::string::npos) << ReadSettingsFile();
}

TEST_F(BadFilesTest, AHomeThatCannotBeWrittenKeepsItsSettingsAndStillRuns)
{
    const std::string settings =
        std::string("PreferedReader=") + kReader + "\n[Languages]\nSelected=60\n";
    WriteSettingsFile(settings);
    fs::create_directory(Home() + "/.Kelvane-data");
    fs::permissions(Home(), fs::perms::owner_read | fs::perms::owner_exec);
    {
        FileModesHonoured asAUser;
        ASSERT_TRUE(asAUser.InEffect());

        ASSERT_TRUE(StartKelvane());
        EXPECT_EQ(LogMessages(),
                  (std::vector<std::string>{kBanner, "Kelvane started",
                                            "Initial GUI language = English (U.S.)",
                                            std::string("Prefered reader = \"") + kReader + "\""}));
        ExpectConnectWorks();
        // A change for the store to write at exit, as choosing no preferred reader makes.
        wxConfigBase::Get()->Write("PreferedReader", wxEmptyString);
        ExitKelvane();
    }

    EXPECT_EQ(ReadSettingsFile(), settings);
    EXPECT_FALSE(fs::exists(LockFilePath()));
}

TEST_F(BadFilesTest, AnEmptyHomeThatCannotBeWrittenStillRuns)
{
    fs::permissions(Home(), fs::perms::owner_read | fs::perms::owner_exec);
    {
        FileModesHonoured asAUser;
        ASSERT_TRUE(asAUser.InEffect());

        ASSERT_TRUE(StartKelvane());
        ExpectConnectWorks();
        ExitKelvane();
    }

    EXPECT_TRUE(fs::is_empty(Home()));
}

// What lies at the lock file's place before Kelvane starts. None of it stops the start.
struct LockLeftBehind
{
    const char* name;
    // The file's bytes and mode; no bytes: a folder.
    std::optional<std::string> bytes;
    fs::perms mode;
    // A file of a run that has ended, which Kelvane replaces by its own; anything else it
    // does not understand, and leaves as it is.
    bool stale;
};

void PrintTo(const LockLeftBehind& c, std::ostream* out)
{
    *out << c.name;
}

std::string ProcessIdText(pid_t process)
{
    return std::to_string(process) + std::string(1, '\0');
}

class LockLeftBehindTest : public BadFilesTest, public ::testing::WithParamInterface<LockLeftBehind>
{
};

TEST_P(LockLeftBehindTest, DoesNotStopTheStart)
{
    const LockLeftBehind& lock = GetParam();
    const std::string path = LockFilePath();
    if (lock.bytes) {
        std::ofstream(path, std::ios::binary) << *lock.bytes;
        fs::permissions(path, lock.mode);
    } else {
        fs::create_directory(path);
    }
    {
        FileModesHonoured asAUser;
        ASSERT_TRUE(asAUser.InEffect());
        ASSERT_TRUE(StartKelvane());
    }
    ExpectConnectWorks();

    const std::string lockName = fs::path(path).filename().string();
    if (lock.stale) {
        // Kelvane holds the lock now: a second one is refused, and one after its exit is not.
        InstanceLockHolder secondKelvane;
        EXPECT_FALSE(secondKelvane.Take(lockName));
        ExitKelvane();
        EXPECT_FALSE(fs::exists(path));
        InstanceLockHolder nextKelvane;
        EXPECT_TRUE(nextKelvane.Take(lockName));
        return;
    }
    ExitKelvane();
    if (lock.bytes) {
        fs::permissions(path, fs::perms::owner_read);
        EXPECT_EQ(ReadBytes(path), *lock.bytes);
    } else {
        EXPECT_TRUE(fs::is_directory(path));
    }
}

const fs::perms kOwnerOnly = fs::perms::owner_read | fs::perms::owner_write;

INSTANTIATE_TEST_SUITE_P(
    Locks, LockLeftBehindTest,
    ::testing::Values(
        // The process the file names runs but holds no lock: some other program has come to
        // bear the id of a Kelvane that did not end cleanly.
        LockLeftBehind{"naming a running process that holds no lock", ProcessIdText(getppid()),
                       kOwnerOnly, true},
        LockLeftBehind{"naming a process that has ended", ProcessIdText(0x3FFFFFFF), kOwnerOnly,
                       true},
        LockLeftBehind{"that cannot be read", ProcessIdText(getppid()), fs::perms::none, false},
        LockLeftBehind{"holding no process id", std::string("garbage"), kOwnerOnly, false},
        LockLeftBehind{"a folder", std::nullopt, fs::perms::none, false}),
    NameOfCase());

} // namespace
