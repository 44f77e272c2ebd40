/*
 * Runs CPop3Client against two local servers, one with TLS and one without, and reads the session
 * log afterwards to see what was sent. A server regarded as remote must offer TLS before the
 * login; one on this machine need not.
 */
#include "platform/mail/pop3_client.h"

#include "platform/mail/session_log.h"
#include "tests/support/environment_variable.h"
#include "tests/support/file_bytes.h"
#include "tests/support/mail_servers.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A server field as the operator would type it, taken for one on another machine.
MailServer Remote(const std::string& address)
{
    MailServer server = ParseMailServer(address, MailProtocol::POP3);
    // The test servers listen on this machine, so the flag is cleared by hand to get the stricter
    // rule.
    server.loopback = false;
    return server;
}

TEST(Pop3Client, LogsInToAnotherMachineOnlyOverTls)
{
    CTempHome home;
    CPopServer plain(home / "plain", {});
    CPopServer secure(home / "secure", {.tls = true});
    // Must be set before Connect, so that the test server's own certificate is accepted.
    const CEnvironmentVariable trust("SSL_CERT_FILE", secure.CertificateFile());
    const struct
    {
        const char* why;
        MailServer server;
        bool connects;
    } cases[] = {
        {"another machine without STLS", Remote(plain.Address()), false},
        {"another machine with STLS", Remote(secure.Address()), true},
        {"this machine without STLS", ParseMailServer(plain.Address(), MailProtocol::POP3), true},
    };
    for (const auto& c : cases) {
        const std::string logPath = home / "POP.txt";
        auto log = std::make_unique<CSessionLog>(logPath, MailProtocol::POP3);
        CPop3Client client;
        bool refusedForTls = false;
        try {
            client.Connect(c.server, "ann", "secret", log.get());
        } catch (const CPop3Error& error) {
            refusedForTls = error.m_kind == CPop3Error::NO_TLS;
        }
        EXPECT_EQ(client.IsConnected(), c.connects) << c.why;
        // A connection that failed for any reason other than NO_TLS fails the test too.
        EXPECT_EQ(refusedForTls, !c.connects) << c.why;
        // Destroys the log before its file is read back.
        log.reset();
        if (!c.connects) {
            // Only the question for the server's abilities went out: no user name and no password.
            const std::string conversation = FileText(logPath);
            // Collects the client's lines, those that begin with "> "; the same characters further
            // along a line are skipped.
            std::string sent;
            for (std::size_t at = conversation.find("> "); at != std::string::npos;
                 at = conversation.find("> ", at + 1))
                if (at == 0 || conversation[at - 1] == '\n')
                    sent += conversation.substr(at, conversation.find('\n', at) - at) + ";";
            EXPECT_EQ(sent, "> CAPA;") << c.why << conversation;
        }
    }
}

} // namespace
