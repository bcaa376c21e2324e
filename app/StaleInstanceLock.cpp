#include "app/StaleInstanceLock.h"

#include <algorithm>
#include <cstring>

#include <wx/file.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The checker writes the process id followed by a NUL, and only once it holds the lock; a
// file without them may belong to a Kelvane that is starting at this very moment.
bool HoldsWholeProcessId(int descriptor)
{
    char text[32] = {};
    const ssize_t length = read(descriptor, text, sizeof text);
    if (length <= 1)
        return false;
    const char* end =
        static_cast<const char*>(std::memchr(text, '\0', static_cast<std::size_t>(length)));
    return end != nullptr && end != text &&
           std::all_of(static_cast<const char*>(text), end,
                       [](char c) { return c >= '0' && c <= '9'; });
}

bool SomeProcessHoldsLock(int descriptor)
{
    struct flock query = {};
    query.l_type = F_WRLCK;
    query.l_whence = SEEK_SET;
    // A query that fails tells nothing; the file is then taken as held.
    return fcntl(descriptor, F_GETLK, &query) != 0 || query.l_type != F_UNLCK;
}

} // namespace

void RemoveStaleInstanceLock(const wxString& path)
{
    const wxCharBuffer name = path.fn_str();
    struct stat status = {};
    if (lstat(name, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != getuid())
        return;

    wxFile file;
    if (!file.Open(path, wxFile::read) || !HoldsWholeProcessId(file.fd()) ||
        SomeProcessHoldsLock(file.fd()))
        return;
    unlink(name);
}
