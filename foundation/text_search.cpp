/*
 * Searches byte strings and answers with positions in the whole text, or with the part before a
 * match. Empty search texts are ruled out first, because the standard searches would report them
 * as found.
 */
#include "foundation/text_search.h"

#include <algorithm>

namespace {

// Fixed ranges keep the result independent of the locale; bytes above 0x7F come back unchanged.
char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

int FindSubstring(std::string_view needle, std::string_view text, int start, bool caseSensitive)
{
    // A negative start counts as 0.
    const std::size_t from = start < 0 ? 0 : static_cast<std::size_t>(start);
    if (needle.empty() || text.empty() || from >= text.size())
        return -1;
    const auto rest = text.substr(from);
    const auto found = caseSensitive ? std::search(rest.begin(), rest.end(), needle.begin(), needle.end())
                                     : std::search(rest.begin(), rest.end(), needle.begin(), needle.end(),
                                                   [](char a, char b) { return LowerAscii(a) == LowerAscii(b); });
    // The match is relative to rest, so from is added back: "b" in "abcb" from 2 is found at 1 in
    // "cb", giving 3.
    return found == rest.end() ? -1 : static_cast<int>(from + static_cast<std::size_t>(found - rest.begin()));
}

std::string GetTextBefore(std::string_view text, std::string_view delimiter)
{
    const std::size_t found = delimiter.empty() ? std::string_view::npos : text.find(delimiter);
    return found == std::string_view::npos ? std::string() : std::string(text.substr(0, found));
}

int FindLastSubstring(std::string_view text, std::string_view needle)
{
    const std::size_t found = needle.empty() ? std::string_view::npos : text.rfind(needle);
    return found == std::string_view::npos ? -1 : static_cast<int>(found);
}
