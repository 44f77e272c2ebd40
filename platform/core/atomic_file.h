#pragma once
// Replaces a file as one step: the new contents are written beside it under a name nobody can guess, synced,
// and renamed over the old file, so a crash or a full disk leaves either the old file or the new one, whole.
// Failures throw CFileException naming the target path; the old file stays untouched and nothing is left
// behind.

#include <cstdint>
#include <span>
#include <string>

class CAtomicFile
{
public:
    // Creates the new file beside path. A target that exists must be writable, as for any save over it.
    explicit CAtomicFile(std::string path);
    // Removes the new file unless it was committed.
    ~CAtomicFile();
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;

    void Write(std::span<const std::uint8_t> bytes);
    // Makes the written bytes the file at the path, durably.
    void Commit();

private:
    [[noreturn]] void Fail(int error) const;

    std::string m_path;
    std::string m_newPath;
    int m_fd = -1;
    bool m_committed = false;
};

// Replaces the file at path with the bytes.
void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);
