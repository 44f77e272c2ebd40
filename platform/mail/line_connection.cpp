/*
 * Opens a connection through libcurl and then carries raw bytes over it, handing out received data
 * as lines. Open must succeed before Send or ReadLine; both throw CConnectionLost otherwise.
 * ReadLine serves lines from m_buffer and calls Fill when no complete one is left, while Fill and
 * Send go through Wait whenever libcurl cannot proceed at once. A failure on the open connection
 * ends in Lost, which closes it before throwing.
 */
#include "platform/mail/line_connection.h"

#include "platform/mail/mail_server.h"
#include "platform/mail/session_log.h"

#include <curl/curl.h>
#include <poll.h>

#include <cerrno>
#include <cstring>

namespace {

// The class keeps the handle as void*, so its header does not need curl's; this gives the type
// back.
CURL* Handle(void* curl)
{
    return static_cast<CURL*>(curl);
}

// Passes on the protocol lines that libcurl itself exchanges while connecting; other kinds of
// debug data are ignored. The data has no terminating zero, so the size must go with it.
int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    auto* log = static_cast<CSessionLog*>(user);
    if (log && type == CURLINFO_HEADER_OUT)
        log->Sent(std::string_view(data, size));
    else if (log && type == CURLINFO_HEADER_IN)
        log->Received(std::string_view(data, size));
    return 0;
}

} // namespace

CLineConnection::~CLineConnection()
{
    Close();
}

// May be called repeatedly. Unread bytes are dropped, so a later connection does not start with
// leftovers of this one, and lines handed out by ReadLine become invalid.
void CLineConnection::Close()
{
    if (m_curl)
        curl_easy_cleanup(Handle(m_curl));
    m_curl = nullptr;
    m_buffer.clear();
    m_pos = 0;
}

int CLineConnection::Open(const Options& options)
{
    Close();
    CURL* curl = curl_easy_init();
    if (!curl)
        return CURLE_FAILED_INIT;
    const long timeout = static_cast<long>(MailServerTimeout().count());
    curl_easy_setopt(curl, CURLOPT_URL, options.url.c_str());
    // Makes curl_easy_perform stop once the connection is ready. The socket stays with the handle
    // for curl_easy_send and curl_easy_recv, so the handle must live as long as the connection.
    curl_easy_setopt(curl, CURLOPT_CONNECT_ONLY, 1L);
    if (options.protocols)
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, options.protocols);
    if (!options.user.empty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, options.user.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, options.password.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_USE_SSL, options.useSsl);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeout);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeout);
    // Keeps libcurl from using signals for its timeouts, which would disturb a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TCP_NODELAY, 1L);
    // With no file named, libcurl's own choice of certificates stays in force.
    if (const std::string certificates = MailCertificateFile(); !certificates.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, certificates.c_str());
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, OnDebug);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, options.log);
    const CURLcode result = curl_easy_perform(curl);
    if (result != CURLE_OK) {
        curl_easy_cleanup(curl);
        return result;
    }
    // What follows is ours, and logged by us.
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 0L);
    // Set on success alone, so IsOpen stays false after a failed attempt.
    m_curl = curl;
    return CURLE_OK;
}

// The line is a view into m_buffer, to be used or copied before the next call. With "A\r\nB" in
// the buffer the first call returns "A\r\n" and sets m_pos to 3; the next finds no line end and
// has Fill fetch more.
std::string_view CLineConnection::ReadLine()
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

void CLineConnection::Fill()
{
    if (!m_curl)
        throw CConnectionLost("not connected");
    // Removes the lines already handed out, so the buffer does not grow with the length of the
    // session.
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
        // Success with no bytes is how libcurl reports that the other side has closed.
        if (received == 0)
            Lost("connection closed by the server");
        m_buffer.append(chunk, received);
        return;
    }
}

void CLineConnection::Send(std::string_view data)
{
    if (!m_curl)
        throw CConnectionLost("not connected");
    while (!data.empty()) {
        size_t sent = 0;
        const CURLcode result = curl_easy_send(Handle(m_curl), data.data(), data.size(), &sent);
        if (result == CURLE_AGAIN) {
            Wait(true);
            continue;
        }
        if (result != CURLE_OK)
            Lost(curl_easy_strerror(result));
        // libcurl may take just a part of the data; the rest goes out in the next round.
        data.remove_prefix(sent);
    }
}

// The time limit applies to each wait, not to a whole line or message, so a slow server that keeps
// sending is not cut off.
void CLineConnection::Wait(bool forWriting)
{
    curl_socket_t socket = CURL_SOCKET_BAD;
    if (curl_easy_getinfo(Handle(m_curl), CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK || socket == CURL_SOCKET_BAD)
        Lost("no connection");
    pollfd entry{socket, static_cast<short>(forWriting ? POLLOUT : POLLIN), 0};
    int ready = 0;
    do
        ready = poll(&entry, 1, static_cast<int>(MailServerTimeout().count()));
    while (ready < 0 && errno == EINTR);
    if (ready == 0)
        Lost("the server did not answer in time");
    if (ready < 0)
        Lost(std::strerror(errno));
}

void CLineConnection::Lost(const std::string& why)
{
    Close();
    throw CConnectionLost(why);
}
