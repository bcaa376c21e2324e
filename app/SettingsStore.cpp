#include "app/SettingsStore.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <wx/file.h>
#include <wx/fileconf.h>
#include <wx/sstream.h>

#include <sys/stat.h>

namespace {

// The program writes two short entries. A file a thousand times that size is no settings
// file of this program, and reading it whole would only cost memory.
constexpr std::size_t kMaxSettingsFileSize = 64 * 1024;

// The file's bytes, or false when the file cannot be read whole or is larger than the limit.
bool ReadSmallFile(const wxString& path, std::string& bytes)
{
    wxFile file;
    if (!file.Open(path, wxFile::read))
        return false;
    bytes.clear();
    char chunk[4096];
    for (;;) {
        const ssize_t length = file.Read(chunk, sizeof chunk);
        if (length == wxInvalidOffset)
            return false;
        if (length == 0)
            return true;
        if (bytes.size() + static_cast<std::size_t>(length) > kMaxSettingsFileSize)
            return false;
        bytes.append(chunk, static_cast<std::size_t>(length));
    }
}

// A line of an entry without a name ("= value"): the store trips over it with an internal
// check that the toolkit shows in a box of its own.
bool HasEntryWithoutName(const std::string& bytes)
{
    std::size_t lineStart = 0;
    while (lineStart < bytes.size()) {
        const std::size_t text = bytes.find_first_not_of(" \t", lineStart);
        if (text != std::string::npos && bytes[text] == '=')
            return true;
        const std::size_t lineEnd = bytes.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            break;
        lineStart = lineEnd + 1;
    }
    return false;
}

bool IsKeepableText(const std::string& bytes)
{
    if (std::memchr(bytes.data(), '\0', bytes.size()) != nullptr)
        return false;
    // The conversion from UTF-8 gives nothing for bytes that are no UTF-8.
    if (!bytes.empty() && wxString::FromUTF8(bytes.data(), bytes.size()).empty())
        return false;
    return !HasEntryWithoutName(bytes);
}

// True when there is no file yet, or one the store reads whole and without complaint; it
// writes such a file back with the lines it does not understand left in place.
bool IsKeepable(const wxString& path)
{
    struct stat status = {};
    if (stat(path.fn_str(), &status) != 0)
        return errno == ENOENT;
    if (!S_ISREG(status.st_mode))
        return false;
    std::string bytes;
    return ReadSmallFile(path, bytes) && IsKeepableText(bytes);
}

} // namespace

wxFileConfig* OpenSettingsStore(const wxString& appName, const wxString& vendorName)
{
    const wxString path = wxFileConfig::GetLocalFileName(appName);
    if (IsKeepable(path))
        return new wxFileConfig(appName, vendorName, wxEmptyString, wxEmptyString,
                                wxCONFIG_USE_LOCAL_FILE);

    // A store read from an empty stream belongs to no file.
    wxStringInputStream nothing(wxEmptyString);
    auto* store = new wxFileConfig(nothing);
    store->DisableAutoSave();
    return store;
}
