/*
 * Talks to the mail server one command at a time and pairs each reply with its command by order
 * alone. Command therefore calls Drain before it sends, which moves the reply of a RETR sent ahead
 * into the stash, and Retrieve later takes the message from there. One message at a time can be
 * ahead, either still on the line or stashed. A lost connection or a malformed status line closes
 * the session, which also forgets what was ahead, and surfaces as a CPop3Error.
 */
#include "platform/mail/pop3_client.h"

#include "platform/mail/session_log.h"

#include <curl/curl.h>

#include <charconv>
#include <chrono>
#include <cstring>

namespace {

bool IsOk(std::string_view status)
{
    return status.rfind("+OK", 0) == 0;
}

} // namespace

CPop3Client::CPop3Client() = default;

CPop3Client::~CPop3Client() = default;

// Zero means "none" in both number fields. They are reset with the connection because a leftover
// m_requested would make the next session wait for a reply that nobody asked it for.
void CPop3Client::Close()
{
    m_connection.Close();
    m_requested = 0;
    m_stashedNumber = 0;
    m_stashed.clear();
}

void CPop3Client::Connect(const MailServer& server, const std::string& user, const std::string& password,
                          CSessionLog* log)
{
    Close();
    m_log = log;
    CLineConnection::Options options;
    options.url = server.url;
    options.protocols = "pop3,pop3s";
    options.user = user;
    options.password = password;
    // TRY would send the password in the clear to a server without STLS; only this machine may be spoken to so.
    options.useSsl = server.loopback ? CURLUSESSL_TRY : CURLUSESSL_ALL;
    options.log = log;
    const int result = m_connection.Open(options);
    if (result == CURLE_USE_SSL_FAILED)
        throw CPop3Error(CPop3Error::NO_TLS, "the server offers no TLS, and a password goes to another machine only "
                                             "over TLS");
    if (result != CURLE_OK)
        throw CPop3Error(result == CURLE_LOGIN_DENIED ? CPop3Error::LOGIN : CPop3Error::CONNECT,
                         curl_easy_strerror(static_cast<CURLcode>(result)));
}

// LIST gives the numbers and sizes, then UIDL adds the ids by message number. Each reply is read
// to its end before the next command goes out.
std::vector<Pop3Entry> CPop3Client::List()
{
    std::vector<Pop3Entry> entries;
    std::string listing;
    // A refusal is one line: no list follows it.
    if (const std::string status = Command("LIST"); !IsOk(status))
        throw CPop3Error(CPop3Error::REFUSED, status);
    ReadMultiLine(listing);
    for (std::size_t pos = 0; pos < listing.size();) {
        const auto end = listing.find('\n', pos);
        const std::string_view line(listing.data() + pos, (end == std::string::npos ? listing.size() : end) - pos);
        pos = end == std::string::npos ? listing.size() : end + 1;
        Pop3Entry entry;
        const char* first = line.data();
        const char* last = line.data() + line.size();
        // The line "2 1500" gives number 2 and size 1500; parsing stops by itself at the carriage
        // return. A line without a positive number is skipped, and a size that does not parse
        // stays 0.
        auto parsed = std::from_chars(first, last, entry.number);
        if (parsed.ec != std::errc() || entry.number <= 0)
            continue;
        while (parsed.ptr < last && *parsed.ptr == ' ')
            ++parsed.ptr;
        std::from_chars(parsed.ptr, last, entry.size);
        entries.push_back(entry);
    }

    // A server without UIDL still lists its messages; their ids are then made from their content.
    const std::string status = Command("UIDL");
    if (!IsOk(status))
        return entries;
    std::string uidls;
    ReadMultiLine(uidls);
    for (std::size_t pos = 0; pos < uidls.size();) {
        const auto end = uidls.find('\n', pos);
        std::string line = uidls.substr(pos, (end == std::string::npos ? uidls.size() : end) - pos);
        pos = end == std::string::npos ? uidls.size() : end + 1;
        // The id is all that remains of the line, so the line end must go first or it would become
        // part of the id.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        int number = 0;
        const auto parsed = std::from_chars(line.data(), line.data() + line.size(), number);
        if (parsed.ec != std::errc())
            continue;
        std::string uidl(parsed.ptr, static_cast<std::size_t>(line.data() + line.size() - parsed.ptr));
        uidl.erase(0, uidl.find_first_not_of(' '));
        // Servers list the messages 1, 2, 3 ...; look further only when one does not.
        if (number >= 1 && number <= static_cast<int>(entries.size()) && entries[number - 1].number == number) {
            entries[number - 1].uidl = uidl;
            continue;
        }
        for (auto& entry : entries)
            if (entry.number == number)
                entry.uidl = uidl;
    }
    return entries;
}

// The message comes from the stash, from the reply already under way, or from a new RETR. If
// another message is under way, Command stashes that one first.
std::string CPop3Client::Retrieve(int number, int next)
{
    std::string status;
    std::string message;
    if (m_stashedNumber == number) {
        status = std::move(m_stashedStatus);
        message = std::move(m_stashed);
        m_stashedNumber = 0;
    } else {
        try {
            if (m_requested == number) {
                m_requested = 0;
                status = ReadStatus();
            } else {
                status = Command("RETR " + std::to_string(number));
            }
            if (IsOk(status))
                ReadMultiLine(message);
        } catch (const CPop3Error& error) {
            // Thrown again only to mark the failure as one of a download.
            throw CPop3Error(error.m_kind, error.what(), true);
        }
    }
    if (!IsOk(status))
        throw CPop3Error(CPop3Error::REFUSED, status);
    // Asking only when nothing is ahead keeps Drain from overwriting a stashed message. After
    // Retrieve(1, 2) and a Noop, message 2 is stashed; Retrieve(2, 3) empties the stash and can
    // ask for 3.
    if (next > 0 && m_requested == 0 && m_stashedNumber == 0) {
        Send("RETR " + std::to_string(next));
        m_requested = next;
    }
    return message;
}

void CPop3Client::Drain()
{
    if (m_requested == 0)
        return;
    const int number = m_requested;
    m_requested = 0;
    std::string status;
    std::string message;
    try {
        status = ReadStatus();
        if (IsOk(status))
            ReadMultiLine(message);
    } catch (const CPop3Error& error) {
        // The command that waited for the line has not even been sent; the download is what failed.
        throw CPop3Error(error.m_kind, error.what(), true);
    }
    // A refusal is stashed too, so it is reported by the Retrieve of that message and not by the
    // command that happened to wait.
    m_stashedNumber = number;
    m_stashedStatus = std::move(status);
    m_stashed = std::move(message);
}

void CPop3Client::Delete(int number)
{
    const std::string status = Command("DELE " + std::to_string(number));
    if (!IsOk(status))
        throw CPop3Error(CPop3Error::REFUSED, status);
}

void CPop3Client::Noop()
{
    // The status is ignored, since even an error reply shows that the session is alive; a lost
    // connection still throws.
    Command("NOOP");
}

void CPop3Client::Quit()
{
    const std::string status = Command("QUIT");
    // Closed before the status is checked, so a refused QUIT ends the connection as well.
    Close();
    if (!IsOk(status))
        throw CPop3Error(CPop3Error::REFUSED, status);
}

void CPop3Client::Send(const std::string& line)
{
    if (m_log)
        m_log->Sent(line);
    try {
        m_connection.Send(line + "\r\n");
    } catch (const CConnectionLost& lost) {
        Close();
        throw CPop3Error(CPop3Error::LOST, lost.what());
    }
}

std::string CPop3Client::Command(const std::string& line)
{
    Drain();
    Send(line);
    return ReadStatus();
}

std::string CPop3Client::ReadStatus()
{
    std::string status;
    try {
        status = std::string(m_connection.ReadLine());
    } catch (const CConnectionLost& lost) {
        Close();
        throw CPop3Error(CPop3Error::LOST, lost.what());
    }
    while (!status.empty() && (status.back() == '\n' || status.back() == '\r'))
        status.pop_back();
    if (m_log)
        m_log->Received(status);
    // An error reply is returned for the caller to judge. Any other text means that replies and
    // commands no longer match, so the session cannot go on.
    if (!IsOk(status) && status.rfind("-ERR", 0) != 0) {
        Close();
        throw CPop3Error(CPop3Error::LOST, "unexpected reply: " + status);
    }
    return status;
}

// Call this only after a +OK status, because a refusal has no terminator to stop at.
void CPop3Client::ReadMultiLine(std::string& out)
{
    out.clear();
    try {
        for (;;) {
            const std::string_view line = m_connection.ReadLine();
            // Tested before the dot is removed: a text line holding a single dot arrives as two
            // dots and must not end the message.
            if (line == ".\r\n" || line == ".\n")
                return;
            // A line that starts with the terminator's dot was sent with one more.
            out.append(line[0] == '.' ? line.substr(1) : line);
        }
    } catch (const CConnectionLost& lost) {
        Close();
        throw CPop3Error(CPop3Error::LOST, lost.what());
    }
}
