#pragma once
// The compound file in which a form document is stored: a real structured-storage file whose stream
// "Contents" holds the document's archive. Streams that another writer kept beside it are not read.
//
// A file that cannot be read throws CFileException. A file that is damaged, cut short, not a compound file,
// or has no such stream throws CArchiveException with the cause GENERIC, naming the path and what is wrong.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The name of the stream that holds a form document's archive.
inline constexpr std::string_view CONTENTS_STREAM = "Contents";

// The bytes of the named stream.
std::vector<std::uint8_t> ReadCompoundStream(const std::string& path, std::string_view streamName);

// Replaces the file at path, atomically, with a compound file holding one stream of the bytes.
void WriteCompoundFile(const std::string& path, std::string_view streamName, std::span<const std::uint8_t> bytes);
