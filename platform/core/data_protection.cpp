/*
 * Turns secrets into printable text and back with libsodium's secret-key encryption, under a
 * per-user key that is made on first need. Both directions fetch the key through UserKey, which
 * reads or creates the key file and keeps the result until the settings folder changes. The stored
 * form is the prefix followed by base64 of the nonce, then the authentication tag and the
 * ciphertext. The library is initialised while the key is loaded, so the key must be fetched
 * before random bytes are drawn or anything is encrypted.
 */
#include "platform/core/data_protection.h"

#include "platform/core/exceptions.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

// Changing this would make texts that are already stored count as plain ones, and UnprotectSecret
// would return them undecrypted.
constexpr std::string_view PREFIX = "QNP1:";
using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

std::string ConfigFolder()
{
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        return std::string(config) + "/quorin";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : ".") + "/.config/quorin";
}

// Reads exactly the key's bytes from a file of ours.
bool ReadKey(const std::string& path, Key& key)
{
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info
    {
    };
    // The checks go through the open descriptor, so they concern the very file that is read below,
    // even if the path is replaced meanwhile.
    bool ok = fstat(fd, &info) == 0 && info.st_uid == getuid() && S_ISREG(info.st_mode);
    // A key file open to group or others, such as mode 0644, is narrowed to 0600; if that fails
    // the key is refused.
    if (ok && (info.st_mode & 0077))
        ok = fchmod(fd, 0600) == 0;
    ok = ok && read(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size());
    close(fd);
    return ok;
}

Key LoadOrMakeKey()
{
    // A result of 1 means that the library was initialised earlier, so only a negative one is a
    // failure.
    if (sodium_init() < 0)
        throw CFileException(CFileException::GENERIC, "libsodium");
    const std::string folder = ConfigFolder();
    const std::string path = folder + "/secret.key";
    Key key{};
    if (ReadKey(path, key))
        return key;
    // A failure here needs no report of its own, since the open below then fails and throws.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    randombytes_buf(key.data(), key.size());
    // O_EXCL lets just one process create the file, so two first starts cannot overwrite each
    // other's key.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        // Someone made it meanwhile: use theirs.
        if (errno == EEXIST && ReadKey(path, key))
            return key;
        CFileException::ThrowErrno(errno, path);
    }
    // The key must reach the disk before anything is sealed under it, or a crash could leave
    // secrets that nobody can decrypt.
    const bool written = write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && fsync(fd) == 0;
    close(fd);
    if (!written) {
        // A partial file would be refused by ReadKey and would also block the exclusive creation
        // next time.
        unlink(path.c_str());
        throw CFileException(CFileException::HARD_IO, path);
    }
    return key;
}

const Key& UserKey()
{
    // The key follows the environment, since tests give each case a home of its own.
    static std::string folder;
    static Key key{};
    // The folder is recorded only after the key has loaded, so a throw leaves the next call to try
    // again.
    if (folder != ConfigFolder()) {
        key = LoadOrMakeKey();
        folder = ConfigFolder();
    }
    return key;
}

} // namespace

bool IsProtectedSecret(std::string_view stored)
{
    return stored.starts_with(PREFIX);
}

std::string ProtectSecret(std::string_view plain)
{
    if (plain.empty())
        return {};
    const Key& key = UserKey();
    // One buffer holds nonce, tag and ciphertext in that order. A secret of 8 bytes gives 24 + 16
    // + 8 = 48 bytes, which is 64 characters of base64 and 69 with the prefix.
    std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size());
    unsigned char* nonce = sealed.data();
    // A nonce must not repeat under one key. As it is random, the same secret gives a different
    // text each time, so stored forms cannot be compared for equality.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.data()),
                          plain.size(), nonce, key.data());
    // The encoded length counts the terminating null, which the resize below cuts off again.
    std::string text(sodium_base64_encoded_len(sealed.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), sealed.data(), sealed.size(), sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.find('\0'));
    return std::string(PREFIX) + text;
}

std::string UnprotectSecret(std::string_view stored)
{
    if (!IsProtectedSecret(stored))
        return std::string(stored);
    const std::string_view encoded = stored.substr(PREFIX.size());
    // Decoding never yields more bytes than there are characters, so this size is enough; length
    // receives the real count.
    std::vector<unsigned char> sealed(encoded.size());
    std::size_t length = 0;
    // With no end pointer given, libsodium rejects trailing characters that are not base64. The
    // length test keeps the subtraction below from wrapping around.
    if (sodium_base642bin(sealed.data(), sealed.size(), encoded.data(), encoded.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        length < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return {};
    std::string plain(length - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
    // The tag is verified as part of opening, so a wrong key or altered bytes give an empty text.
    // A key that cannot be loaded or made throws from UserKey instead.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                   sealed.data() + crypto_secretbox_NONCEBYTES, length - crypto_secretbox_NONCEBYTES,
                                   sealed.data(), UserKey().data()) != 0)
        return {};
    return plain;
}
