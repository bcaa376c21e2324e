#include "app/SettingsStore.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/mstream.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kTypePinsOnComputerKey[] = "TypePinsOnComputer";
constexpr char kFollowCardReaderKey[] = "FollowCardReader";

// The program writes three short entries. A file a thousand times that size is no settings
// file of this program, and reading it whole would only cost memory.
constexpr std::size_t kMaxSettingsFileSize = 64 * 1024;
// Of a larger file, this much is looked through for the program's entries, a line at a time.
constexpr std::size_t kMaxScannedSize = 16 * 1024 * 1024;
// A line of one of the program's entries is far shorter: a reader name has at most 64
// characters.
constexpr std::size_t kMaxLineLength = 4096;

class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

bool IsUtf8Text(std::string_view bytes)
{
    if (bytes.find('\0') != std::string_view::npos)
        return false;
    // The conversion from UTF-8 gives nothing for bytes that are no UTF-8.
    return bytes.empty() || !wxString::FromUTF8(bytes.data(), bytes.size()).empty();
}

std::string_view WithoutLeadingBlanks(std::string_view line)
{
    const std::size_t text = line.find_first_not_of(" \t");
    return text == std::string_view::npos ? std::string_view() : line.substr(text);
}

// A line of an entry without a name ("= value"): the store trips over it with an internal
// check that the toolkit shows in a box of its own.
bool IsEntryWithoutName(std::string_view line)
{
    return WithoutLeadingBlanks(line).starts_with('=');
}

// "[name]", with nothing after it but blanks.
bool IsGroupLine(std::string_view line)
{
    line = WithoutLeadingBlanks(line);
    const std::size_t close = line.find(']');
    if (!line.starts_with('[') || close == std::string_view::npos || close < 2)
        return false;
    return line.substr(1, close - 1).find('[') == std::string_view::npos &&
           WithoutLeadingBlanks(line.substr(close + 1)).empty();
}

// The lines of an odd settings file that the store reads safely and as they were meant:
// groups and named entries in UTF-8. The entries of a group whose line cannot be read are
// left out with it; they would otherwise land in the group before it.
class ReadableEntries
{
public:
    void Line(std::string_view line)
    {
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        const std::string_view text = WithoutLeadingBlanks(line);
        const bool readable = IsUtf8Text(line);
        if (text.starts_with('[')) {
            m_groupReadable = readable && IsGroupLine(text);
            Keep(m_groupReadable, line);
            return;
        }
        const bool entry = !text.starts_with('=') && !text.starts_with(';') &&
                           !text.starts_with('#') && text.find('=') != std::string_view::npos;
        Keep(readable && entry && m_groupReadable, line);
    }

    // A line too long to be looked at whole: no entry of the program's, and, should it begin
    // a group, the group's entries are not looked at either.
    void CutOffLine(std::string_view start)
    {
        if (WithoutLeadingBlanks(start).starts_with('['))
            m_groupReadable = false;
    }

    const std::string& Text() const { return m_text; }

private:
    void Keep(bool keep, std::string_view line)
    {
        if (!keep || m_text.size() + line.size() >= kMaxSettingsFileSize)
            return;
        m_text.append(line);
        m_text += '\n';
    }

    std::string m_text;
    bool m_groupReadable = true;
};

void TakeLines(std::string_view bytes, ReadableEntries& entries)
{
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        entries.Line(bytes.substr(0, end));
        if (end == std::string_view::npos)
            break;
        bytes.remove_prefix(end + 1);
    }
}

// What is read of the settings file: for a file the store may write back, nothing (the store
// reads it itself); else why not, and the readable entries.
struct FileVerdict
{
    std::optional<wxString> notKeptBecause;
    std::string entries;
};

// Looks through a file larger than a settings file grows, a line at a time, and as far as
// the limit.
std::string EntriesOfLargeFile(int fd, std::string head)
{
    ReadableEntries entries;
    std::string line;
    bool cutOff = false;
    std::size_t scanned = 0;
    char chunk[8192];
    std::string_view pending = head;
    for (;;) {
        while (!pending.empty()) {
            const std::size_t end = pending.find('\n');
            const std::string_view part = pending.substr(0, end);
            if (!cutOff && line.size() + part.size() <= kMaxLineLength) {
                line.append(part);
            } else if (!cutOff) {
                line.append(part.substr(0, kMaxLineLength - line.size()));
                cutOff = true;
            }
            if (end == std::string_view::npos)
                break;
            if (cutOff)
                entries.CutOffLine(line);
            else
                entries.Line(line);
            line.clear();
            cutOff = false;
            pending.remove_prefix(end + 1);
        }
        if (scanned >= kMaxScannedSize)
            break;
        const ssize_t length = ::read(fd, chunk, sizeof chunk);
        if (length <= 0)
            break;
        scanned += static_cast<std::size_t>(length);
        pending = std::string_view(chunk, static_cast<std::size_t>(length));
    }
    if (cutOff)
        entries.CutOffLine(line);
    else
        entries.Line(line);
    return entries.Text();
}

FileVerdict Examine(const wxString& path)
{
    const wxString named = "the settings file \"" + path + "\" ";
    struct stat status = {};
    if (::stat(path.fn_str(), &status) != 0) {
        if (errno == ENOENT)
            return {};
        return {named + "cannot be read", {}};
    }
    if (!S_ISREG(status.st_mode))
        return {named + "is not a file", {}};

    const FileDescriptor file(::open(path.fn_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0)
        return {named + "cannot be read", {}};
    // One byte more than the limit tells a file at the limit from a larger one.
    std::string bytes;
    char chunk[8192];
    while (bytes.size() <= kMaxSettingsFileSize) {
        const ssize_t length = ::read(file.Get(), chunk, sizeof chunk);
        if (length < 0)
            return {named + "cannot be read", {}};
        if (length == 0)
            break;
        bytes.append(chunk, static_cast<std::size_t>(length));
    }

    if (bytes.size() > kMaxSettingsFileSize) {
        return {named + "is larger than 64 KiB", EntriesOfLargeFile(file.Get(), std::move(bytes))};
    }
    std::optional<wxString> notKeptBecause;
    if (!IsUtf8Text(bytes)) {
        notKeptBecause = named + "is not UTF-8 text";
    } else {
        std::string_view lines = bytes;
        while (!lines.empty() && !notKeptBecause) {
            const std::size_t end = lines.find('\n');
            if (IsEntryWithoutName(lines.substr(0, end)))
                notKeptBecause = named + "has an entry without a name";
            lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
        }
    }
    if (!notKeptBecause)
        return {};
    ReadableEntries entries;
    TakeLines(bytes, entries);
    return {notKeptBecause, entries.Text()};
}

} // namespace

SettingsStore OpenSettingsStore(const wxString& appName, const wxString& vendorName)
{
    const wxString path = wxFileConfig::GetLocalFileName(appName);
    const FileVerdict verdict = Examine(path);

    wxFileConfig* store = nullptr;
    if (!verdict.notKeptBecause) {
        store = new wxFileConfig(appName, vendorName, wxEmptyString, wxEmptyString,
                                 wxCONFIG_USE_LOCAL_FILE);
    } else {
        // A store read from a stream belongs to no file.
        wxMemoryInputStream entries(verdict.entries.data(), verdict.entries.size());
        store = new wxFileConfig(entries, wxConvUTF8);
        store->DisableAutoSave();
    }
    // A value is the text that was stored: a reader's name with a dollar sign in it is no
    // environment variable to put in its place.
    store->SetExpandEnvVars(false);
    return {store, verdict.notKeptBecause.value_or(wxString())};
}

bool ReadTypePinsOnComputer(const wxConfigBase& config)
{
    // Read as text: the toolkit's reading of a flag warns of any number but 0 and 1, and a
    // holder may have edited the file. Anything but the "1" that Write gives leaves it off.
    wxString stored = config.Read(kTypePinsOnComputerKey, wxString());
    stored.Trim(true).Trim(false);
    return stored == "1";
}

void WriteTypePinsOnComputer(wxConfigBase& config, bool on)
{
    config.Write(kTypePinsOnComputerKey, on);
}

bool ReadFollowCardReader(const wxConfigBase& config)
{
    // Read as text, as the choice above: only the "0" that Write gives for off turns it off,
    // so a value a holder mistyped keeps the window following the card.
    wxString stored = config.Read(kFollowCardReaderKey, wxString());
    stored.Trim(true).Trim(false);
    return stored != "0";
}

void WriteFollowCardReader(wxConfigBase& config, bool on)
{
    config.Write(kFollowCardReaderKey, on);
}
