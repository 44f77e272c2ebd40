#pragma once
// What the relay may do, from its settings file: which addresses it mails answers to, which pages it sends the
// browser on to, the sender it writes, the mail command it runs and the largest post it reads. A relay without a
// settings file allows nothing.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CRelaySettings
{
public:
    // Reads the file. No file at the path gives no settings; a file that cannot be read or that holds an
    // unknown line throws CRelayRefusal with status 500.
    static std::optional<CRelaySettings> Load(const std::string& path);

    // An address allowed by name (ignoring case) or by its whole domain.
    bool IsRecipientAllowed(std::string_view address) const;
    // A page under one of the allowed prefixes. A prefix that names only a site allows that site's pages and
    // no other site whose name merely begins alike.
    bool IsRedirectAllowed(std::string_view url) const;

    std::vector<std::string> m_recipients;
    std::vector<std::string> m_domains;
    std::vector<std::string> m_redirects;
    std::string m_sender;
    std::vector<std::string> m_sendmail = {"/usr/sbin/sendmail", "-t", "-i"};
    std::size_t m_maxPostBytes = 64 * 1024;
    // How long a post may take to arrive: a client that declares more than it sends holds the relay no longer.
    std::chrono::seconds m_postTimeLimit{30};
};
