#include "foundation/file_utils.h"

#include "foundation/errors.h"
#include "platform/core/file_descriptor.h"
#include "platform/core/temp_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace {

bool Fail(int error, const std::string& path, bool report)
{
    if (report)
        ReportFileException(CFileException(CFileException::CauseFromErrno(error), path, error));
    return false;
}

// Writes all the bytes to the open file; throws CFileException when a write fails.
void WriteAll(int fd, std::span<const std::uint8_t> bytes, const std::string& path)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            CFileException::ThrowErrno(errno, path);
        }
        done += static_cast<std::size_t>(written);
    }
}

std::span<const std::uint8_t> BytesOf(std::string_view text)
{
    return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

void ReportOpenFailure(const std::string& path, bool report)
{
    if (report)
        NotifyUser("Unable to open file '" + path + "' while saving pointer.", MB_ICONEXCLAMATION);
}

// A plain file that no other name reaches.
bool IsSolePlainFile(const struct stat& info)
{
    return S_ISREG(info.st_mode) && info.st_nlink == 1;
}

} // namespace

bool CopyFileOverwrite(const std::string& source, const std::string& target)
{
    std::error_code error;
    return std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing, error) &&
           !error;
}

bool FileExists(const std::string& path)
{
    struct stat info
    {
    };
    return !path.empty() && lstat(path.c_str(), &info) == 0;
}

bool IsLinkOrSpecialFile(const std::string& path)
{
    struct stat info
    {
    };
    return !path.empty() && lstat(path.c_str(), &info) == 0 && !IsSolePlainFile(info);
}

bool RemoveFile(const std::string& path, bool report)
{
    if (unlink(path.c_str()) == 0 || errno == ENOENT)
        return true;
    return Fail(errno, path, report);
}

bool WriteBufferFile(const std::string& path, std::span<const std::uint8_t> bytes, bool report)
{
    const CFd file(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!file.IsOpen()) {
        ReportOpenFailure(path, report);
        return false;
    }
    WriteAll(file.Get(), bytes, path);
    return true;
}

bool WriteTextFile(const std::string& path, std::string_view text, bool report)
{
    return WriteBufferFile(path, BytesOf(text), report);
}

bool WriteTextFileNoFollow(const std::string& path, std::string_view text, bool report)
{
    // Not truncated before it is known to be the file's own: a pipe put in its place does not block the open.
    const CFd file(open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
    struct stat info
    {
    };
    if (!file.IsOpen() || fstat(file.Get(), &info) != 0 || !IsSolePlainFile(info)) {
        ReportOpenFailure(path, report);
        return false;
    }
    if (ftruncate(file.Get(), 0) != 0)
        CFileException::ThrowErrno(errno, path);
    WriteAll(file.Get(), BytesOf(text), path);
    return true;
}

bool CopyToNewFile(const std::string& source, const std::string& target)
{
    std::vector<std::uint8_t> bytes;
    if (!ReadFileBytes(source, false, bytes))
        return false;
    const CFd file(open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!file.IsOpen())
        return false;
    try {
        WriteAll(file.Get(), bytes, target);
    } catch (const CFileException&) {
        unlink(target.c_str());
        return false;
    }
    return true;
}

bool ReadFileBytes(const std::string& path, bool addTerminator, std::vector<std::uint8_t>& bytes)
{
    bytes.clear();
    const CFd file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info
    {
    };
    if (!file.IsOpen() || fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = read(file.Get(), bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            bytes.clear();
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    if (addTerminator)
        bytes.push_back(0);
    return true;
}

bool ReadTextFile(const std::string& path, std::string& text)
{
    std::vector<std::uint8_t> bytes;
    const bool ok = ReadFileBytes(path, false, bytes);
    text.assign(bytes.begin(), bytes.end());
    return ok;
}

std::string GetFolderPart(std::string_view path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos || slash == 0)
        return {};
    return std::string(path.substr(0, slash + 1));
}

std::string GetFileNamePart(std::string_view path)
{
    const auto slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return name.find('.') == std::string_view::npos ? std::string() : std::string(name);
}

std::string StripExtension(std::string_view path)
{
    const auto dot = path.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return {};
    return std::string(path.substr(0, dot));
}

std::string MakeTempFileName(std::string_view folder, std::string_view extension)
{
    return UniqueTempName(folder.empty() ? std::string_view(PrivateTempFolder()) : folder,
                          extension.empty() ? std::string_view("tmp") : extension);
}
