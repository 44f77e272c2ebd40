/*
 * Takes an exclusive flock on a file and, once it is held, replaces the file's text with a note
 * about the holder. An attempt that finds the lock held reads that note back instead. The lock
 * lives as long as the descriptor in m_fd, so Release or a new TryTake ends it.
 */
#include "platform/core/file_lock.h"

#include "platform/core/date_time.h"
#include "platform/core/format.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr std::size_t NOTE_LIMIT = 1024;

std::string ReadNote(int fd)
{
    char buffer[NOTE_LIMIT];
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

// "process 4242 on kestrel, since 05/01/2027 04:50:00".
std::string Holder()
{
    char host[HOST_NAME_MAX + 1] = {};
    gethostname(host, sizeof host - 1);
    return Sprintf("process %d on %s, since %s", static_cast<int>(getpid()), host, CDateTime::Now().FormatForUser());
}

} // namespace

CFileLock::Attempt CFileLock::TryTake(const std::string& path)
{
    Release();
    CFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (!fd.IsOpen()) {
        const int error = errno;
        return {false, std::strerror(error), error};
    }
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) {
            const int error = errno;
            return {false, std::strerror(error), error};
        }
        return {false, ReadNote(fd.Get()), 0};
    }
    // The old note is cut off before the new one is written, or the tail of a longer one would
    // stay behind it.
    const std::string note = Holder();
    // The note only tells: a lock without one (on a full disk) holds all the same.
    const bool noted = ::ftruncate(fd.Get(), 0) == 0 &&
                       ::pwrite(fd.Get(), note.data(), note.size(), 0) == static_cast<ssize_t>(note.size());
    (void)noted;
    // Taking the descriptor out of fd keeps it from closing on return, which would drop the lock.
    m_fd.Reset(fd.Take());
    m_path = path;
    return {true, {}, 0};
}

void CFileLock::Release()
{
    m_fd.Close();
    m_path.clear();
}
