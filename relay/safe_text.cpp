#include "relay/safe_text.h"

#include <algorithm>

namespace {

// No '/' or '|': some mail systems read those as a file or a program to deliver to.
constexpr std::string_view LOCAL_PART_SIGNS = "!#$%&'*+-=?^_`{}~.";

bool IsLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsPrintable(char c)
{
    return c >= 0x20 && c < 0x7F;
}

bool IsLocalPart(std::string_view text)
{
    return !text.empty() && text.front() != '.' && text.back() != '.' &&
           std::all_of(text.begin(), text.end(),
                       [](char c) { return IsLetterOrDigit(c) || LOCAL_PART_SIGNS.find(c) != std::string_view::npos; });
}

bool IsDomain(std::string_view text)
{
    if (text.empty() || text.front() == '.' || text.back() == '.' || text.front() == '-' ||
        text.find("..") != std::string_view::npos)
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return IsLetterOrDigit(c) || c == '.' || c == '-'; });
}

} // namespace

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::string Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

std::string LowerCase(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower;
}

bool IsHeaderSafe(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), IsPrintable);
}

bool IsSafeUrl(std::string_view url)
{
    return !url.empty() &&
           std::all_of(url.begin(), url.end(), [](char c) { return IsPrintable(c) && c != ' ' && c != '\\'; });
}

bool IsPlainAddress(std::string_view address)
{
    const std::size_t at = address.find('@');
    if (at == std::string_view::npos || address.find('@', at + 1) != std::string_view::npos)
        return false;
    return IsLocalPart(address.substr(0, at)) && IsDomain(address.substr(at + 1));
}
