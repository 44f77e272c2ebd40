#pragma once
// A lock on a file that one open of it holds at a time. The system lets go of it when its holder ends, however it
// ends, so a program that was killed leaves no lock behind. The holder writes into the file which process holds it,
// on which host and since when, for whoever finds the lock held. Programs that the holder starts do not inherit it.

#include "platform/core/file_descriptor.h"

#include <string>

class CFileLock
{
public:
    struct Attempt
    {
        bool taken = false;
        // Not taken: who holds it, as the holder wrote it (empty while it has not yet), or else the reason the file
        // could not be opened.
        std::string holder;
        // The error number when the file could not be opened; 0 when it is held by another.
        int error = 0;
    };

    CFileLock() = default;
    CFileLock(const CFileLock&) = delete;
    CFileLock& operator=(const CFileLock&) = delete;

    // Lets go of what it holds, then tries to take the lock of the file at the path, which is made when missing.
    Attempt TryTake(const std::string& path);
    void Release();
    bool IsHeld() const { return m_fd.IsOpen(); }
    // The file it holds; empty when it holds none.
    const std::string& Path() const { return m_path; }

private:
    CFd m_fd;
    std::string m_path;
};
