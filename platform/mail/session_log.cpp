/*
 * Writes the dialogue with a mail server to a text file, with "> " before sent lines and "< "
 * before received ones. Sent and Received both go through Write, which cuts the text into lines
 * and passes the client's lines through Masked before they reach the file. The flag m_inLogin
 * links the two directions: a sent AUTH sets it, and the server's replies decide how long it
 * stays.
 */
#include "platform/mail/session_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <span>

namespace {

// Commands whose arguments carry nothing secret.
constexpr std::string_view SMTP_PLAIN_VERBS[] = {"EHLO", "HELO", "MAIL",     "RCPT", "DATA", "QUIT",
                                                 "RSET", "NOOP", "STARTTLS", "VRFY", "HELP"};
// A verb added here has its whole line written to the log. PASS and APOP stay out, so that Masked
// hides what follows them.
constexpr std::string_view POP3_PLAIN_VERBS[] = {"USER", "STAT", "LIST", "UIDL", "RETR", "DELE", "NOOP",
                                                 "QUIT", "CAPA", "STLS", "TOP",  "RSET", "LAST"};

std::string Verb(std::string_view line)
{
    std::string verb;
    for (char c : line) {
        if (c == ' ' || c == '\r' || c == '\n')
            break;
        verb += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return verb;
}

} // namespace

CSessionLog::CSessionLog(const std::string& path, MailProtocol protocol) : m_protocol(protocol)
{
    // The mode 0600 applies only when open creates the file, so an older file with wider rights
    // has to go first.
    unlink(path.c_str());
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
        m_file = fdopen(fd, "w");
        if (!m_file)
            close(fd);
    }
}

CSessionLog::~CSessionLog()
{
    if (m_file)
        std::fclose(m_file);
}

// Works from a list of what may be shown: a verb that matches nothing here comes out as "****"
// alone. With inLogin set no verb counts, since a credential line could happen to look like a
// command.
std::string CSessionLog::Masked(std::string_view line, MailProtocol protocol, bool inLogin)
{
    const std::string verb = Verb(line);
    if (!inLogin) {
        const std::span<const std::string_view> verbs = protocol == MailProtocol::SMTP
                                                            ? std::span<const std::string_view>(SMTP_PLAIN_VERBS)
                                                            : std::span<const std::string_view>(POP3_PLAIN_VERBS);
        if (std::find(verbs.begin(), verbs.end(), verb) != verbs.end())
            return std::string(line);
        if (verb == "AUTH") {
            // "AUTH PLAIN <credentials>": the mechanism may be shown, the rest not.
            const auto first = line.find(' ');
            // "AUTH PLAIN abc" has its blanks at 4 and 10 and becomes "AUTH PLAIN ****"; "AUTH
            // LOGIN" has no second blank and is shown whole.
            const auto second = first == std::string_view::npos ? first : line.find(' ', first + 1);
            if (second == std::string_view::npos)
                return std::string(line);
            return std::string(line.substr(0, second)) + " ****";
        }
        if (!verb.empty() && protocol == MailProtocol::POP3 && (verb == "PASS" || verb == "APOP"))
            return verb + " ****";
    }
    return "****";
}

void CSessionLog::Sent(std::string_view lines)
{
    Write("> ", lines, true);
}

void CSessionLog::Received(std::string_view lines)
{
    Write("< ", lines, false);
}

void CSessionLog::Write(const char* prefix, std::string_view lines, bool sent)
{
    while (!lines.empty()) {
        auto end = lines.find('\n');
        std::string_view line = lines.substr(0, end);
        lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.remove_suffix(1);
        std::string shown;
        if (sent) {
            // The flag drops first so that a new AUTH is masked as a command, with its mechanism
            // visible, and rises again afterwards so that the lines after it are hidden.
            if (Verb(line) == "AUTH")
                m_inLogin = false;
            shown = Masked(line, m_protocol, m_inLogin);
            if (Verb(line) == "AUTH")
                m_inLogin = true;
        } else {
            shown = std::string(line);
            // A continuation ("334 ..." or "+ ...") asks for more credentials; anything else ends the exchange.
            if (m_inLogin && !(line.rfind("334", 0) == 0 || line.rfind("+ ", 0) == 0 || line == "+"))
                m_inLogin = false;
        }
        if (m_file) {
            std::fputs(prefix, m_file);
            std::fwrite(shown.data(), 1, shown.size(), m_file);
            std::fputc('\n', m_file);
        }
    }
}
