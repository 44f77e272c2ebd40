#include "platform/mail/mail_server.h"

#include "platform/core/ascii_case.h"

#include <arpa/inet.h>
#include <cctype>
#include <cstdlib>
#include <netinet/in.h>

namespace {

std::chrono::milliseconds g_timeout{30000};

// The well-known ports, taken when the field names none (or one out of range).
constexpr int SMTP_PORT = 25;
constexpr int SMTPS_PORT = 465;
constexpr int POP3_PORT = 110;
constexpr int POP3S_PORT = 995;
constexpr int HIGHEST_PORT = 65535;

constexpr unsigned char LOOPBACK_NET = 127;

// This machine is "localhost" or a loopback address written as one; a name that merely starts like one
// ("127.mail.example.org") is some other machine, which gets no password in the clear.
bool IsLoopback(const std::string& host)
{
    if (EqualIgnoringCase(host, "localhost"))
        return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1)
        return reinterpret_cast<const unsigned char*>(&v4.s_addr)[0] == LOOPBACK_NET;
    in6_addr v6{};
    return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

} // namespace

MailServer ParseMailServer(std::string_view field, MailProtocol protocol)
{
    MailServer server;
    std::string_view rest = field;
    while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.front())))
        rest.remove_prefix(1);
    while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.back())))
        rest.remove_suffix(1);

    if (const auto scheme = rest.find("://"); scheme != std::string_view::npos) {
        const std::string name = LowerAscii(rest.substr(0, scheme));
        server.implicitTls = name == "smtps" || name == "pop3s";
        rest.remove_prefix(scheme + 3);
    }
    if (const auto slash = rest.find('/'); slash != std::string_view::npos)
        rest = rest.substr(0, slash);

    std::string_view portText;
    if (!rest.empty() && rest.front() == '[') {
        const auto close = rest.find(']');
        server.host = std::string(rest.substr(1, close == std::string_view::npos ? close : close - 1));
        if (close != std::string_view::npos && close + 1 < rest.size() && rest[close + 1] == ':')
            portText = rest.substr(close + 2);
    } else if (const auto colon = rest.rfind(':'); colon != std::string_view::npos && rest.find(':') == colon) {
        server.host = std::string(rest.substr(0, colon));
        portText = rest.substr(colon + 1);
    } else {
        server.host = std::string(rest);
    }
    if (!portText.empty())
        server.port = std::atoi(std::string(portText).c_str());
    if (server.port <= 0 || server.port > HIGHEST_PORT) {
        if (protocol == MailProtocol::SMTP)
            server.port = server.implicitTls ? SMTPS_PORT : SMTP_PORT;
        else
            server.port = server.implicitTls ? POP3S_PORT : POP3_PORT;
    }
    server.loopback = IsLoopback(server.host);
    if (server.host.empty())
        return server;

    const bool ipv6 = server.host.find(':') != std::string::npos;
    const std::string host = ipv6 ? "[" + server.host + "]" : server.host;
    const char* scheme = protocol == MailProtocol::SMTP ? (server.implicitTls ? "smtps" : "smtp")
                                                        : (server.implicitTls ? "pop3s" : "pop3");
    server.url = std::string(scheme) + "://" + host + ":" + std::to_string(server.port);
    return server;
}

std::chrono::milliseconds MailServerTimeout()
{
    return g_timeout;
}

void SetMailServerTimeout(std::chrono::milliseconds timeout)
{
    g_timeout = timeout;
}

std::string MailCertificateFile()
{
    const char* file = std::getenv("SSL_CERT_FILE");
    return file && *file ? file : "";
}
