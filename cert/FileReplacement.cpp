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

// A file descriptor, closed when it goes unless Close() has reported how closing went.
class UniqueFd
{
public:
    explicit UniqueFd(int fd) : m_fd(fd) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }

    // A failing close can be the first sign of a write that never reached the disk.
    bool Close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

// The new file beside the path, removed when it goes unless it was put in place.
class TemporaryFile
{
public:
    explicit TemporaryFile(std::string path) : m_path(std::move(path)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile()
    {
        if (!m_path.empty())
            ::unlink(m_path.c_str());
    }

    const std::string& Path() const { return m_path; }

    bool RenameTo(const std::string& destination)
    {
        if (::rename(m_path.c_str(), destination.c_str()) != 0)
            return false;
        m_path.clear();
        return true;
    }

private:
    std::string m_path;
};

struct FreeDeleter
{
    void operator()(char* text) const { std::free(text); }
};

// Where the bytes end up: a symbolic link is written through, as opening it would be, instead
// of being replaced by a file. A link that leads nowhere is replaced.
std::string Destination(const std::string& path)
{
    struct stat link
    {
    };
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
        return path;
    const std::unique_ptr<char, FreeDeleter> target(::realpath(path.c_str(), nullptr));
    return target ? std::string(target.get()) : path;
}

// A name for the new file in the destination's folder: hidden, and short enough for the
// file system however long the destination's own name is.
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

// Creates the new file, the first free name of a few; the process's umask applies to it as
// to any file the program creates.
std::unique_ptr<TemporaryFile> CreateTemporaryFile(const std::string& destination, int& fd)
{
    constexpr unsigned kAttempts = 100;
    for (unsigned attempt = 0; attempt < kAttempts; ++attempt) {
        std::string name = TemporaryName(destination, attempt);
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return std::make_unique<TemporaryFile>(std::move(name));
        if (errno != EEXIST)
            return nullptr;
    }
    return nullptr;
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

} // namespace

bool ReplaceFileContent(const std::string& path, std::string_view bytes)
{
    const std::string destination = Destination(path);

    struct stat existing
    {
    };
    const bool exists = ::stat(destination.c_str(), &existing) == 0;
    if (exists && ::access(destination.c_str(), W_OK) != 0)
        return false;

    int fd = -1;
    const std::unique_ptr<TemporaryFile> temporary = CreateTemporaryFile(destination, fd);
    if (!temporary)
        return false;
    UniqueFd file(fd);

    if (exists && ::fchmod(file.Get(), existing.st_mode & 07777) != 0)
        return false;
    if (!WriteAll(file.Get(), bytes) || ::fsync(file.Get()) != 0 || !file.Close())
        return false;
    return temporary->RenameTo(destination);
}
