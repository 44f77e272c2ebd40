#pragma once
// Small file and path functions. Paths are the system's own bytes with '/' as the separator. Functions with a
// report flag show the failure to the user when it is set; none leaves a file open.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

bool CopyFileOverwrite(const std::string& source, const std::string& target);
// True when anything, file or folder, stands at the path.
bool FileExists(const std::string& path);
// True when what stands at the path is a symbolic link, a folder, a pipe or a device, or a file with other hard
// links: anything that writing a file there would not simply replace.
bool IsLinkOrSpecialFile(const std::string& path);
// A file that does not exist counts as removed.
bool RemoveFile(const std::string& path, bool report);
// Creates or truncates the file and writes the bytes. Failing to open it gives false; a failing write after that
// throws CFileException.
bool WriteBufferFile(const std::string& path, std::span<const std::uint8_t> bytes, bool report);
bool WriteTextFile(const std::string& path, std::string_view text, bool report);
// As WriteTextFile, but never through a link: a path that is a symbolic link, anything but a plain file, or a
// file with other hard links is refused with false.
bool WriteTextFileNoFollow(const std::string& path, std::string_view text, bool report);
// Copies the file to a new file at target; false, and nothing written, when anything stands there already, a link
// too.
bool CopyToNewFile(const std::string& source, const std::string& target);
// The whole file; false when it cannot be opened or read whole. With addTerminator a zero byte follows the data.
bool ReadFileBytes(const std::string& path, bool addTerminator, std::vector<std::uint8_t>& bytes);
// The whole file, zero bytes included; empty and false when it cannot be read.
bool ReadTextFile(const std::string& path, std::string& text);

// The path up to and including its last '/'; empty when there is none or it is the first character.
std::string GetFolderPart(std::string_view path);
// The part after the last '/', but empty when that part has no '.'.
std::string GetFileNamePart(std::string_view path);
// The path before its last '.'; empty when there is none or it is the first character.
std::string StripExtension(std::string_view path);
// A fresh unguessable name in folder (the private temporary folder when empty; else it ends with '/') with the
// extension ("tmp" when empty). The file is not made.
std::string MakeTempFileName(std::string_view folder = {}, std::string_view extension = {});
