#include "relay/relay_settings.h"

#include "relay/relay_refusal.h"
#include "relay/safe_text.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

constexpr std::string_view COMMENT_MARKS = "#;";
// A post that takes longer than an hour is no browser's.
constexpr long MAX_POST_SECONDS = 3600;

struct Line
{
    std::string key;
    std::string value;
};

[[noreturn]] void ThrowDamaged(int lineNumber)
{
    throw CRelayRefusal(STATUS_SERVER_ERROR,
                        "The relay's settings file is damaged at line " + std::to_string(lineNumber) + ".");
}

std::vector<std::string> SplitWords(std::string_view text)
{
    std::vector<std::string> words;
    std::size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && IsBlank(text[pos]))
            ++pos;
        const std::size_t start = pos;
        while (pos < text.size() && !IsBlank(text[pos]))
            ++pos;
        if (pos > start)
            words.emplace_back(text.substr(start, pos - start));
    }
    return words;
}

bool IsWebUrl(std::string_view url)
{
    const std::size_t scheme = url.find("://");
    if (scheme == std::string_view::npos || scheme + 3 == url.size())
        return false;
    const std::string name = LowerCase(url.substr(0, scheme));
    return (name == "http" || name == "https") && IsSafeUrl(url);
}

// Where the site part of a URL ends: the first '/' after "scheme://", or the end.
std::size_t SiteEnd(std::string_view url)
{
    const std::size_t scheme = url.find("://");
    return scheme == std::string_view::npos ? 0 : url.find('/', scheme + 3);
}

void Apply(CRelaySettings& settings, const Line& line, int lineNumber)
{
    const std::string& value = line.value;
    if (line.key == "sender") {
        if (!IsHeaderSafe(value) || value.find('@') == std::string::npos)
            ThrowDamaged(lineNumber);
        settings.m_sender = value;
    } else if (line.key == "sendmail") {
        settings.m_sendmail = SplitWords(value);
        if (settings.m_sendmail.empty() || settings.m_sendmail.front().front() != '/')
            ThrowDamaged(lineNumber);
    } else if (line.key == "max_post_bytes") {
        std::size_t bytes = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), bytes);
        if (error != std::errc() || end != value.data() + value.size() || bytes == 0)
            ThrowDamaged(lineNumber);
        settings.m_maxPostBytes = bytes;
    } else if (line.key == "post_seconds") {
        long seconds = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
        if (error != std::errc() || end != value.data() + value.size() || seconds <= 0 || seconds > MAX_POST_SECONDS)
            ThrowDamaged(lineNumber);
        settings.m_postTimeLimit = std::chrono::seconds(seconds);
    } else if (line.key == "allow_recipient") {
        if (!IsPlainAddress(value))
            ThrowDamaged(lineNumber);
        settings.m_recipients.push_back(LowerCase(value));
    } else if (line.key == "allow_domain") {
        if (!IsPlainAddress("x@" + value))
            ThrowDamaged(lineNumber);
        settings.m_domains.push_back(LowerCase(value));
    } else if (line.key == "allow_redirect") {
        if (!IsWebUrl(value))
            ThrowDamaged(lineNumber);
        settings.m_redirects.push_back(value);
    } else {
        ThrowDamaged(lineNumber);
    }
}

} // namespace

std::optional<CRelaySettings> CRelaySettings::Load(const std::string& path)
{
    std::error_code error;
    if (std::filesystem::status(path, error).type() == std::filesystem::file_type::not_found)
        return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw CRelayRefusal(STATUS_SERVER_ERROR, "The relay cannot read its settings file.");
    std::stringstream content;
    content << file.rdbuf();
    if (file.bad())
        throw CRelayRefusal(STATUS_SERVER_ERROR, "The relay cannot read its settings file.");

    CRelaySettings settings;
    std::string text;
    int lineNumber = 0;
    while (std::getline(content, text)) {
        ++lineNumber;
        const std::string trimmed = Trim(text);
        if (trimmed.empty() || COMMENT_MARKS.find(trimmed.front()) != std::string_view::npos)
            continue;
        const std::size_t equals = trimmed.find('=');
        if (equals == std::string::npos)
            ThrowDamaged(lineNumber);
        Apply(settings,
              {Trim(std::string_view(trimmed).substr(0, equals)), Trim(std::string_view(trimmed).substr(equals + 1))},
              lineNumber);
    }
    // Without a sender the relay could only write mail that claims to come from the web server's account.
    if (settings.m_sender.empty())
        throw CRelayRefusal(STATUS_SERVER_ERROR, "The relay's settings file names no sender.");
    return settings;
}

bool CRelaySettings::IsRecipientAllowed(std::string_view address) const
{
    const std::string lower = LowerCase(address);
    for (const std::string& allowed : m_recipients)
        if (lower == allowed)
            return true;
    const std::size_t at = lower.rfind('@');
    if (at == std::string::npos)
        return false;
    const std::string_view domain = std::string_view(lower).substr(at + 1);
    for (const std::string& allowed : m_domains)
        if (domain == allowed)
            return true;
    return false;
}

bool CRelaySettings::IsRedirectAllowed(std::string_view url) const
{
    for (const std::string& prefix : m_redirects) {
        if (url.size() < prefix.size())
            continue;
        const std::size_t site = SiteEnd(prefix);
        if (site == std::string::npos) {
            // The prefix is a whole site: the URL must not go on into a longer host name or a login part.
            if (LowerCase(url.substr(0, prefix.size())) == LowerCase(prefix) &&
                (url.size() == prefix.size() || std::string_view("/?#").find(url[prefix.size()]) != std::string::npos))
                return true;
        } else if (LowerCase(url.substr(0, site)) == LowerCase(std::string_view(prefix).substr(0, site)) &&
                   url.substr(site, prefix.size() - site) == std::string_view(prefix).substr(site)) {
            return true;
        }
    }
    return false;
}
