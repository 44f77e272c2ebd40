#pragma once
// Where a mail server is and how to reach it. A server field holds "host", "host:port" or a URL whose scheme
// ("smtps://", "pop3s://") asks for TLS from the start; otherwise TLS is used whenever the server offers it.

#include <chrono>
#include <string>
#include <string_view>

enum class MailProtocol
{
    SMTP,
    POP3,
};

struct MailServer
{
    std::string host;
    int port = 0;
    // TLS from the first byte (smtps, pop3s) rather than by STARTTLS.
    bool implicitTls = false;
    // A server on this machine: a login there needs no TLS.
    bool loopback = false;
    // The address as libcurl takes it.
    std::string url;
};

// Parses a server field; an empty host gives an empty url.
MailServer ParseMailServer(std::string_view field, MailProtocol protocol);

// The limit of every wait on a mail server: connecting, and each read or write after that. Tests shorten it.
std::chrono::milliseconds MailServerTimeout();
void SetMailServerTimeout(std::chrono::milliseconds timeout);

// The certificate file that curl is to trust, from SSL_CERT_FILE; empty for the system's store.
std::string MailCertificateFile();
