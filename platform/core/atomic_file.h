#pragma once
// Replaces a file as one step: the new contents are written beside it under a name nobody can guess, synced,
// and renamed over the old file, so a crash or a full disk leaves either the old file or the new one, whole.
// Failures throw CFileException naming the target path; the old file stays untouched and nothing is left
// behind. A process killed while writing leaves its new file; the next replacement of the same file removes it.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class CAtomicFile
{
public:
    // Creates the new file beside path, and removes what earlier replacements of the file left there when they
    // were killed. A target that exists must be writable, as for any save over it.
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
    void RemoveLeftovers() const;

    std::string m_path;
    std::string m_newPath;
    int m_fd = -1;
    bool m_committed = false;
};

// Whether a file name is one that a replacement gives its new file while it writes, so that nobody takes such a
// file for one of the operator's.
bool IsUnfinishedReplacementName(std::string_view fileName);

// Replaces the file at path with the bytes.
void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);
