#include "platform/core/temp_folder.h"

#include "platform/core/exceptions.h"

#include <pwd.h>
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

// "uid 1001 (bob)", or the number alone for an account without a name.
std::string UserText(uid_t uid)
{
    std::string text = "uid " + std::to_string(uid);
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        text += std::string(" (") + found->pw_name + ")";
    return text;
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
    // Another account may have made the folder first, to read what is put there; it is never used then.
    if (info.st_uid != getuid())
        throw CFileException(CFileException::ACCESS_DENIED, folder,
                             "The private temporary folder '" + folder + "' belongs to another user, " +
                                 UserText(info.st_uid) + ", so it cannot be used. That user or the administrator " +
                                 "can remove it.");
    if (!S_ISDIR(info.st_mode))
        throw CFileException(CFileException::ACCESS_DENIED, folder,
                             "The private temporary folder '" + folder +
                                 "' cannot be made: something that is not a folder has its name.");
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
    if (const std::string current = BaseFolder(); folder.empty() || base != current) {
        // A folder that cannot be had now is asked for again next time, never one of another place.
        folder.clear();
        folder = MakePrivateFolder();
        base = current;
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
