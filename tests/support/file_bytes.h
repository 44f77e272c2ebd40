/*
 * Copies whole files through binary streams, so bytes pass unaltered, and a file that cannot be
 * opened reads as empty.
 */
#pragma once
// Reading and writing whole files in tests, independently of the code under test.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline std::vector<std::uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void PutFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    // Replaces earlier content; the temporary stream is flushed and closed when this statement
    // ends.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
