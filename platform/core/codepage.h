#pragma once
// Texts are Windows-1252 bytes inside the program; they meet UTF-8 at the edges (Qt, SQLite, MIME).
// A character outside the code page becomes '?'.

#include <string>
#include <string_view>

std::string Cp1252ToUtf8(std::string_view text);
// Invalid UTF-8 sequences and characters that the code page lacks each become one '?'.
std::string Utf8ToCp1252(std::string_view text);
// The code point that a Windows-1252 byte stands for.
char32_t Cp1252ToUnicode(unsigned char byte);
