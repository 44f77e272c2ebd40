#include "platform/mail/pop3_client.h"

#include "platform/mail/session_log.h"

#include <curl/curl.h>
#include <poll.h>

#include <charconv>
#include <chrono>
#include <cstring>

namespace {

CURL* Handle(void* curl)
{
    return static_cast<CURL*>(curl);
}

int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    auto* log = static_cast<CSessionLog*>(user);
    if (!log)
        return 0;
    if (type == CURLINFO_HEADER_OUT)
        log->Sent(std::string_view(data, size));
    else if (type == CURLINFO_HEADER_IN)
        log->Received(std::string_view(data, size));
    return 0;
}

bool IsOk(std::string_view status)
{
    return status.rfind("+OK", 0) == 0;
}

} // namespace

CPop3Client::CPop3Client() = default;

CPop3Client::~CPop3Client()
{
    Close();
}

void CPop3Client::Close()
{
    if (m_curl)
        curl_easy_cleanup(Handle(m_curl));
    m_curl = nullptr;
    m_buffer.clear();
    m_pos = 0;
    m_requested = 0;
    m_stashedNumber = 0;
    m_stashed.clear();
}

void CPop3Client::Connect(const MailServer& server, const std::string& user, const std::string& password,
                          CSessionLog* log)
{
    Close();
    m_log = log;
    CURL* curl = curl_easy_init();
    if (!curl)
        throw CPop3Error(CPop3Error::CONNECT, "curl_easy_init failed");
    m_curl = curl;
    const long timeout = static_cast<long>(MailServerTimeout().count());
    curl_easy_setopt(curl, CURLOPT_URL, server.url.c_str());
    curl_easy_setopt(curl, CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
    curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeout);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeout);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "pop3,pop3s");
    if (const std::string certificates = MailCertificateFile(); !certificates.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, certificates.c_str());
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, OnDebug);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, log);

    const CURLcode result = curl_easy_perform(curl);
    if (result != CURLE_OK) {
        Close();
        throw CPop3Error(result == CURLE_LOGIN_DENIED ? CPop3Error::LOGIN : CPop3Error::CONNECT,
                         curl_easy_strerror(result));
    }
    // Our own commands are logged by us; the callback would only see nothing more.
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 0L);
}

std::vector<Pop3Entry> CPop3Client::List()
{
    std::vector<Pop3Entry> entries;
    std::string listing;
    Command("LIST");
    ReadMultiLine(listing);
    for (std::size_t pos = 0; pos < listing.size();) {
        const auto end = listing.find('\n', pos);
        const std::string_view line(listing.data() + pos, (end == std::string::npos ? listing.size() : end) - pos);
        pos = end == std::string::npos ? listing.size() : end + 1;
        Pop3Entry entry;
        const char* first = line.data();
        const char* last = line.data() + line.size();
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

std::string CPop3Client::Retrieve(int number, int next)
{
    std::string status;
    std::string message;
    if (m_stashedNumber == number) {
        status = std::move(m_stashedStatus);
        message = std::move(m_stashed);
        m_stashedNumber = 0;
    } else if (m_requested == number) {
        m_requested = 0;
        status = ReadStatus();
        if (IsOk(status))
            ReadMultiLine(message);
    } else {
        status = Command("RETR " + std::to_string(number));
        if (IsOk(status))
            ReadMultiLine(message);
    }
    if (!IsOk(status))
        throw CPop3Error(CPop3Error::REFUSED, status);
    if (next > 0 && m_requested == 0 && m_stashedNumber == 0) {
        const std::string line = "RETR " + std::to_string(next);
        if (m_log)
            m_log->Sent(line);
        SendAll(line + "\r\n");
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
    std::string status = ReadStatus();
    std::string message;
    if (IsOk(status))
        ReadMultiLine(message);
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
    Command("NOOP");
}

void CPop3Client::Quit()
{
    const std::string status = Command("QUIT");
    Close();
    if (!IsOk(status))
        throw CPop3Error(CPop3Error::REFUSED, status);
}

std::string CPop3Client::Command(const std::string& line)
{
    if (!m_curl)
        throw CPop3Error(CPop3Error::LOST, "not connected");
    Drain();
    if (m_log)
        m_log->Sent(line);
    SendAll(line + "\r\n");
    return ReadStatus();
}

std::string CPop3Client::ReadStatus()
{
    std::string status(ReadLine());
    while (!status.empty() && (status.back() == '\n' || status.back() == '\r'))
        status.pop_back();
    if (m_log)
        m_log->Received(status);
    if (!IsOk(status) && status.rfind("-ERR", 0) != 0)
        Lost("unexpected reply: " + status);
    return status;
}

void CPop3Client::ReadMultiLine(std::string& out)
{
    out.clear();
    for (;;) {
        const std::string_view line = ReadLine();
        if (line == ".\r\n" || line == ".\n")
            return;
        // A line that starts with the terminator's dot was sent with one more.
        out.append(line[0] == '.' ? line.substr(1) : line);
    }
}

std::string_view CPop3Client::ReadLine()
{
    for (;;) {
        const auto end = m_buffer.find('\n', m_pos);
        if (end != std::string::npos) {
            const std::string_view line(m_buffer.data() + m_pos, end + 1 - m_pos);
            m_pos = end + 1;
            return line;
        }
        Fill();
    }
}

void CPop3Client::Fill()
{
    if (m_pos > 0) {
        m_buffer.erase(0, m_pos);
        m_pos = 0;
    }
    char chunk[65536];
    for (;;) {
        size_t received = 0;
        const CURLcode result = curl_easy_recv(Handle(m_curl), chunk, sizeof chunk, &received);
        if (result == CURLE_AGAIN) {
            Wait(false);
            continue;
        }
        if (result != CURLE_OK)
            Lost(curl_easy_strerror(result));
        if (received == 0)
            Lost("connection closed by the server");
        m_buffer.append(chunk, received);
        return;
    }
}

void CPop3Client::SendAll(std::string_view data)
{
    while (!data.empty()) {
        size_t sent = 0;
        const CURLcode result = curl_easy_send(Handle(m_curl), data.data(), data.size(), &sent);
        if (result == CURLE_AGAIN) {
            Wait(true);
            continue;
        }
        if (result != CURLE_OK)
            Lost(curl_easy_strerror(result));
        data.remove_prefix(sent);
    }
}

void CPop3Client::Wait(bool forWriting)
{
    curl_socket_t socket = CURL_SOCKET_BAD;
    if (curl_easy_getinfo(Handle(m_curl), CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK || socket == CURL_SOCKET_BAD)
        Lost("no connection");
    pollfd entry{socket, static_cast<short>(forWriting ? POLLOUT : POLLIN), 0};
    const int ready = poll(&entry, 1, static_cast<int>(MailServerTimeout().count()));
    if (ready == 0)
        Lost("the server did not answer in time");
    if (ready < 0 && errno != EINTR)
        Lost(std::strerror(errno));
}

void CPop3Client::Lost(const std::string& why)
{
    Close();
    throw CPop3Error(CPop3Error::LOST, why);
}
