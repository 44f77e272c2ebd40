#pragma once
// The user's private temporary folder: made on first use with mode 0700 and checked to belong to the user,
// so that no other account can read attachments or plant files there. Names made in it cannot be guessed.

#include <string>
#include <string_view>

// The folder, with a trailing '/'. Throws CFileException when no private folder can be had.
const std::string& PrivateTempFolder();
// A fresh, unguessable file name in folder (which ends with '/') with the given extension; the file is not made.
std::string UniqueTempName(std::string_view folder, std::string_view extension);
