#include "foundation/email_address.h"

#include "platform/core/ascii_case.h"

#include <algorithm>

namespace {

constexpr struct
{
    char open;
    char close;
} BRACKETS[] = {{'<', '>'}, {'(', ')'}, {'{', '}'}, {'[', ']'}};

bool IsAsciiAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsDomainChar(char c)
{
    return IsAsciiAlnum(c) || c == '_' || c == '%' || c == '.' || c == '-';
}

// Tagged addresses (ann+survey@) and names such as o'brien@ are common in local parts.
bool IsLocalChar(char c)
{
    return IsDomainChar(c) || c == '+' || c == '\'';
}

bool HasDotAfterAt(std::string_view text)
{
    const std::size_t at = text.find('@');
    return at != std::string_view::npos && text.find('.', at + 1) != std::string_view::npos;
}

} // namespace

std::string ExtractEmailAddress(std::string_view displayText)
{
    for (const auto& pair : BRACKETS) {
        const std::size_t open = displayText.find(pair.open);
        if (open == std::string_view::npos)
            continue;
        const std::string_view rest = displayText.substr(open + 1);
        const std::size_t close = rest.find(pair.close);
        if (close == std::string_view::npos)
            continue;
        const std::string_view inside = rest.substr(0, close);
        if (HasDotAfterAt(inside))
            return std::string(inside);
    }

    const std::size_t at = displayText.find('@');
    if (at == std::string_view::npos || at == 0 || displayText.find('.') == std::string_view::npos)
        return {};
    std::size_t first = at;
    while (first > 0 && IsLocalChar(displayText[first - 1]))
        --first;
    // A quoted local part ("survey"@example.org) is part of the address, quotes and all.
    if (first == at && at > 1 && displayText[at - 1] == '"')
        if (const std::size_t open = displayText.rfind('"', at - 2); open != std::string_view::npos)
            first = open;
    // Quotes around an address are no part of it.
    while (first < at && displayText[first] == '\'')
        ++first;
    std::size_t last = at + 1;
    while (last < displayText.size() && IsDomainChar(displayText[last]))
        ++last;
    // A full stop that ends the sentence ends no address.
    while (last > at + 1 && displayText[last - 1] == '.')
        --last;
    const std::string_view candidate = displayText.substr(first, last - first);
    return HasDotAfterAt(candidate) ? std::string(candidate) : std::string();
}

std::string WithoutAddressComments(std::string_view text)
{
    std::string kept;
    kept.reserve(text.size());
    int depth = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && (quoted || depth > 0) && i + 1 < text.size()) {
            if (depth == 0)
                kept.append(text.substr(i, 2));
            ++i;
        } else if (depth > 0) {
            depth += c == '(' ? 1 : (c == ')' ? -1 : 0);
        } else if (c == '"') {
            quoted = !quoted;
            kept += c;
        } else if (c == '(' && !quoted) {
            depth = 1;
        } else {
            kept += c;
        }
    }
    return kept;
}

namespace {

// The address that a sender or recipient text holds; an address of a host without a domain ("survey@localhost")
// is taken as it stands, without its type prefix and angle brackets.
std::string BareAddress(std::string_view text)
{
    if (std::string address = ExtractEmailAddress(text); !address.empty())
        return address;
    if (const std::size_t colon = text.rfind(':'); colon != std::string_view::npos)
        text.remove_prefix(colon + 1);
    const std::size_t first = text.find_first_not_of(" \t<");
    const std::size_t last = text.find_last_not_of(" \t>");
    if (first == std::string_view::npos || text.find('@') == std::string_view::npos)
        return {};
    return std::string(text.substr(first, last - first + 1));
}

} // namespace

bool IsSameEmailAddress(std::string_view a, std::string_view b)
{
    const std::string first = BareAddress(a);
    return !first.empty() && EqualIgnoringCase(first, BareAddress(b));
}

std::string MailboxOf(std::string_view text)
{
    const std::string address = BareAddress(text);
    const std::size_t at = address.rfind('@');
    if (at == std::string::npos)
        return {};
    std::string local;
    bool quoted = false;
    for (std::size_t i = 0; i < at; ++i) {
        const char c = address[i];
        if (c == '"')
            quoted = !quoted;
        else if (c == '\\' && quoted && i + 1 < at)
            local += address[++i];
        else
            local += c;
    }
    // Mail servers deliver "survey+anything" to survey's mailbox.
    local.erase(std::min(local.find('+'), local.size()));
    std::string_view domain = std::string_view(address).substr(at + 1);
    while (!domain.empty() && domain.back() == '.')
        domain.remove_suffix(1);
    if (local.empty() || domain.empty())
        return {};
    return LowerAscii(local + "@" + std::string(domain));
}

bool IsSameMailbox(std::string_view a, std::string_view b)
{
    const std::string first = MailboxOf(a);
    return !first.empty() && first == MailboxOf(b);
}
