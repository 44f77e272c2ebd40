#include "mail/email_address.h"

#include <cctype>

namespace {

bool IsAddressChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '%' || c == '.' || c == '-';
}

} // namespace

std::string MailExtractEmailAddress(std::string_view text)
{
    constexpr const char* PAIRS[] = {"<>", "()", "{}", "[]"};
    for (const char* pair : PAIRS) {
        const auto open = text.find(pair[0]);
        if (open == std::string_view::npos)
            continue;
        const std::string_view rest = text.substr(open + 1);
        const auto close = rest.find(pair[1]);
        if (close == std::string_view::npos)
            continue;
        const std::string_view inside = rest.substr(0, close);
        const auto at = inside.find('@');
        if (at != std::string_view::npos && inside.find('.', at) != std::string_view::npos)
            return std::string(inside);
    }
    const auto at = text.find('@');
    if (text.empty() || at == std::string_view::npos || at == 0 || text.find('.') == std::string_view::npos)
        return {};
    std::size_t first = at;
    while (first > 0 && IsAddressChar(text[first - 1]))
        --first;
    std::size_t last = at + 1;
    while (last < text.size() && IsAddressChar(text[last]))
        ++last;
    const std::string_view candidate = text.substr(first, last - first);
    if (candidate.substr(at - first).find('.') == std::string_view::npos)
        return {};
    return std::string(candidate);
}
