#pragma once
// Comparing names whose letter case does not count: tables, columns, mail profiles. Only the ASCII letters
// fold, as SQLite folds names; the other bytes of Windows-1252 must match exactly.

#include <algorithm>
#include <string_view>

constexpr char LowerAsciiLetter(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool EqualIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return LowerAsciiLetter(x) == LowerAsciiLetter(y);
           });
}
