#include "platform/core/temp_folder.h"

#include "platform/core/exceptions.h"

#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

std::string BaseFolder()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return runtime;
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp)
        return tmp;
    return "/tmp";
}

std::string MakePrivateFolder()
{
    std::string folder = BaseFolder();
    if (folder.back() != '/')
        folder += '/';
    folder += "quorin-" + std::to_string(getuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        CFileException::ThrowErrno(errno, folder);
    struct stat info
    {
    };
    // lstat, so that a link planted in the folder's place is refused rather than followed.
    if (lstat(folder.c_str(), &info) != 0)
        CFileException::ThrowErrno(errno, folder);
    if (!S_ISDIR(info.st_mode) || info.st_uid != getuid())
        throw CFileException(CFileException::ACCESS_DENIED, folder);
    if ((info.st_mode & 0077) != 0 && chmod(folder.c_str(), 0700) != 0)
        CFileException::ThrowErrno(errno, folder);
    return folder + '/';
}

} // namespace

const std::string& PrivateTempFolder()
{
    // Tests give each case a home of its own, so the folder follows the environment.
    static std::string base;
    static std::string folder;
    if (folder.empty() || base != BaseFolder()) {
        base = BaseFolder();
        folder = MakePrivateFolder();
    }
    return folder;
}

std::string UniqueTempName(std::string_view folder, std::string_view extension)
{
    if (sodium_init() < 0)
        throw CFileException(CFileException::GENERIC, std::string(folder));
    static constexpr char ALPHABET[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name(folder);
    name += "qn";
    for (int i = 0; i < 16; ++i)
        name += ALPHABET[randombytes_uniform(sizeof ALPHABET - 1)];
    name += '.';
    name += extension;
    return name;
}
