#pragma once
// A file opened for reading as a whole, as documents and images are. Opening and reading are separate steps
// so that callers can treat a file that is not there apart from one that fails while it is read. Failures
// throw CFileException naming the path.

#include <cstdint>
#include <string>
#include <vector>

class CInputFile
{
public:
    // Opens the file; a folder is refused as access denied.
    explicit CInputFile(std::string path);
    ~CInputFile();
    CInputFile(const CInputFile&) = delete;
    CInputFile& operator=(const CInputFile&) = delete;

    // Every byte from the current position to the end.
    std::vector<std::uint8_t> ReadAll();

private:
    std::string m_path;
    int m_fd = -1;
};

// The whole file at path.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path);
