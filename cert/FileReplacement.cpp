#include "cert/FileReplacement.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The new file beside the destination: open for writing until Close(), and removed again when
// it goes unless it was renamed into place.
class TemporaryFile
{
public:
    // Creates it under the first free name of a few; null when none can be created. The
    // process's umask applies to it as to any file the program creates.
    static std::unique_ptr<TemporaryFile> CreateBeside(const std::string& destination);

    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_path.empty())
            ::unlink(m_path.c_str());
    }

    int Fd() const { return m_fd; }

    // A failing close can be the first sign of a write that never reached the disk.
    bool Close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

    bool RenameTo(const std::string& destination)
    {
        if (::rename(m_path.c_str(), destination.c_str()) != 0)
            return false;
        m_path.clear();
        return true;
    }

private:
    TemporaryFile(std::string path, int fd) : m_path(std::move(path)), m_fd(fd) {}

    std::string m_path;
    int m_fd;
};

// A hidden name in the destination's folder, short enough for the file system however long
// the destination's own name is.
std::string TemporaryName(const std::string& destination, unsigned attempt)
{
    constexpr std::size_t kNameRoom = 200;
    const std::size_t slash = destination.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : destination.substr(0, slash + 1);
    const std::string name =
        slash == std::string::npos ? destination : destination.substr(slash + 1);
    return folder + "." + name.substr(0, kNameRoom) + "." + std::to_string(::getpid()) + "-" +
           std::to_string(attempt) + ".part";
}

std::unique_ptr<TemporaryFile> TemporaryFile::CreateBeside(const std::string& destination)
{
    constexpr unsigned kAttempts = 100;
    for (unsigned attempt = 0; attempt < kAttempts; ++attempt) {
        std::string name = TemporaryName(destination, attempt);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return std::unique_ptr<TemporaryFile>(new TemporaryFile(std::move(name), fd));
        // A name left over from an earlier run is passed by; anything else ends the attempt.
        if (errno != EEXIST)
            return nullptr;
    }
    return nullptr;
}

struct FreeDeleter
{
    void operator()(char* text) const { std::free(text); }
};

// Where the bytes end up: a symbolic link is written through, as opening it would be, rather
// than replaced by a file. A link that leads nowhere is replaced.
std::string Destination(const std::string& path)
{
    struct stat link = {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
        return path;
    const std::unique_ptr<char, FreeDeleter> target(::realpath(path.c_str(), nullptr));
    return target ? std::string(target.get()) : path;
}

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Asks the system itself, with the rights the process writes with: access() would answer for
// its real user instead, and a process whose rights differ from that user's would replace a
// file it may not write. Opening without truncating leaves the file as it is.
bool MayBeOpenedForWriting(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace

bool ReplaceFileContent(const std::string& path, std::string_view bytes)
{
    const std::string destination = Destination(path);

    struct stat existing = {};
    const bool exists = ::stat(destination.c_str(), &existing) == 0;
    if (exists && !MayBeOpenedForWriting(destination))
        return false;

    const std::unique_ptr<TemporaryFile> file = TemporaryFile::CreateBeside(destination);
    if (!file)
        return false;
    if (exists && ::fchmod(file->Fd(), existing.st_mode & 07777) != 0)
        return false;
    if (!WriteAll(file->Fd(), bytes) || ::fsync(file->Fd()) != 0 || !file->Close())
        return false;
    return file->RenameTo(destination);
}
