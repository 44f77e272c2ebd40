#include "platform/core/atomic_file.h"

#include "platform/core/exceptions.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Long names are shortened in the new file's name, which must stay within the file system's limit.
constexpr std::size_t MAX_NAME_KEPT = 64;
constexpr std::size_t RANDOM_BYTES = 12;
constexpr int MAX_NAME_TRIES = 8;

constexpr std::size_t SUFFIX_CHARACTERS = RANDOM_BYTES * 2;

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// What every new file of path is called before its random part: the folder, a dot and the (shortened) name.
std::string NewNamePrefix(const std::string& path)
{
    const std::string folder = FolderOf(path);
    return folder + "." + path.substr(folder.size(), MAX_NAME_KEPT) + ".";
}

// A name beside path, hidden, that no other user can predict and so cannot plant beforehand.
std::string NewNameBeside(const std::string& path)
{
    std::uint8_t random[RANDOM_BYTES];
    std::size_t got = 0;
    while (got < sizeof random) {
        const ssize_t n = getrandom(random + got, sizeof random - got, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            CFileException::ThrowErrno(errno, path);
        }
        got += static_cast<std::size_t>(n);
    }
    static constexpr char HEX[] = "0123456789abcdef";
    std::string suffix;
    for (const std::uint8_t byte : random) {
        suffix += HEX[byte >> 4];
        suffix += HEX[byte & 0xF];
    }
    return NewNamePrefix(path) + suffix;
}

} // namespace

CAtomicFile::CAtomicFile(std::string path) : m_path(std::move(path))
{
    struct stat old;
    const bool exists = ::stat(m_path.c_str(), &old) == 0;
    // Renaming would replace a read-only file; a save must be refused there as it would be in place.
    if (exists && ::faccessat(AT_FDCWD, m_path.c_str(), W_OK, AT_EACCESS) != 0)
        Fail(errno);

    for (int tries = 0; m_fd < 0; ++tries) {
        m_newPath = NewNameBeside(m_path);
        m_fd = ::open(m_newPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd < 0 && (errno != EEXIST || tries + 1 == MAX_NAME_TRIES)) {
            const int error = errno;
            m_newPath.clear();
            Fail(error);
        }
    }
    // The lock says that a writer is alive: only an unlocked new file is a leftover of one that was killed.
    ::flock(m_fd, LOCK_EX);
    RemoveLeftovers();
    if (exists && S_ISREG(old.st_mode) && ::fchmod(m_fd, old.st_mode & 07777) != 0) {
        const int error = errno;
        ::close(m_fd);
        ::unlink(m_newPath.c_str());
        Fail(error);
    }
}

CAtomicFile::~CAtomicFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_committed && !m_newPath.empty())
        ::unlink(m_newPath.c_str());
}

void CAtomicFile::Fail(int error) const
{
    CFileException::ThrowErrno(error, m_path);
}

void CAtomicFile::RemoveLeftovers() const
{
    const std::string prefix = NewNamePrefix(m_path);
    const std::string folder = FolderOf(m_path);
    const std::string namePrefix = prefix.substr(folder.size());
    DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!listing)
        return;
    const int folderFd = ::dirfd(listing);
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name.size() != namePrefix.size() + SUFFIX_CHARACTERS || name.substr(0, namePrefix.size()) != namePrefix ||
            !IsUnfinishedReplacementName(name) || folder + std::string(name) == m_newPath)
            continue;
        const int fd = ::openat(folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat status;
        // Only the user's own plain files, and only those whose writer is gone.
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(folderFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(listing);
}

void CAtomicFile::Write(std::span<const std::uint8_t> bytes)
{
    if (m_fd < 0)
        Fail(EBADF);
    while (!bytes.empty()) {
        const ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno);
        }
        if (n == 0)
            Fail(ENOSPC);
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
}

void CAtomicFile::Commit()
{
    if (m_fd < 0)
        Fail(EBADF);
    if (::fsync(m_fd) != 0)
        Fail(errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        Fail(errno);
    if (::rename(m_newPath.c_str(), m_path.c_str()) != 0)
        Fail(errno);
    m_committed = true;

    // The rename itself is durable only once the folder is synced.
    const std::string folder = FolderOf(m_path);
    const int folderFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        Fail(errno);
    const int synced = ::fsync(folderFd);
    const int error = errno;
    ::close(folderFd);
    // Some file systems cannot sync a folder; they keep renames in order by themselves.
    if (synced != 0 && error != EINVAL)
        Fail(error);
}

bool IsUnfinishedReplacementName(std::string_view fileName)
{
    // "." name "." and the random part in lower-case hex.
    if (fileName.size() < 2 + 1 + SUFFIX_CHARACTERS || fileName.front() != '.')
        return false;
    const std::size_t dot = fileName.size() - SUFFIX_CHARACTERS - 1;
    if (fileName[dot] != '.')
        return false;
    for (const char c : fileName.substr(dot + 1))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes)
{
    CAtomicFile file(path);
    file.Write(bytes);
    file.Commit();
}
