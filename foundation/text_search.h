#pragma once
// Finding texts inside texts. Texts are Windows-1252 bytes; only the ASCII letters have a case.

#include <string>
#include <string_view>

// The first position at or after start where needle occurs in text, ASCII letters matching regardless of
// case unless caseSensitive; -1 when needle or text is empty, start is at or past the end, or none occurs.
int FindSubstring(std::string_view needle, std::string_view text, int start, bool caseSensitive);

// The text before the first occurrence of delimiter; empty when delimiter is empty or absent.
std::string GetTextBefore(std::string_view text, std::string_view delimiter);

// The position of the last occurrence of needle in text; -1 when needle is empty, longer than text or absent.
int FindLastSubstring(std::string_view text, std::string_view needle);
