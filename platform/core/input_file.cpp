/*
 * Opens a file and gathers its bytes in steps until read reports the end, so the size from fstat
 * is only a hint for the reservation. ReadWholeFile does both through a temporary CInputFile.
 */
#include "platform/core/input_file.h"

#include "platform/core/exceptions.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t READ_STEP = std::size_t{64} * 1024;

} // namespace

CInputFile::CInputFile(std::string path) : m_path(std::move(path))
{
    m_fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        CFileException::ThrowErrno(errno, m_path);
    struct stat info = {};
    const int error = ::fstat(m_fd, &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : 0;
    // The destructor does not run for a constructor that throws, so the descriptor is closed here;
    // error was saved before close could change errno.
    if (error != 0) {
        ::close(m_fd);
        CFileException::ThrowErrno(error, m_path);
    }
}

CInputFile::~CInputFile()
{
    ::close(m_fd);
}

std::vector<std::uint8_t> CInputFile::ReadAll()
{
    std::vector<std::uint8_t> bytes;
    struct stat info = {};
    // The extra step leaves room for the last read, which only finds the end.
    if (::fstat(m_fd, &info) == 0 && info.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(info.st_size) + READ_STEP);
    std::size_t used = 0;
    for (;;) {
        bytes.resize(used + READ_STEP);
        const ssize_t n = ::read(m_fd, bytes.data() + used, READ_STEP);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            CFileException::ThrowErrno(errno, m_path);
        }
        if (n == 0)
            break;
        used += static_cast<std::size_t>(n);
    }
    bytes.resize(used);
    return bytes;
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& path)
{
    return CInputFile(path).ReadAll();
}
