/*
 * Checks functions that decide from text alone, so no server is needed: how an SMTP reply is
 * classed, what a session log shows, and how a server field becomes a URL. Each test walks a table
 * and prints the failing input.
 */
#include "platform/mail/mail_server.h"
#include "platform/mail/session_log.h"
#include "platform/mail/smtp_client.h"

#include <gtest/gtest.h>

namespace {

TEST(SmtpReplies, OnlyAddressRefusalsAreTheMessagesFailure)
{
    // The code by itself does not decide: 550 is the recipient's fault with 5.1.1 but not with
    // 5.7.1. Without an enhanced code the wording counts, so "No such user here" is a refusal and
    // "relaying not permitted" is not. Temporary 4xx replies never qualify here, even with the
    // address status 4.1.1.
    const struct
    {
        int code;
        const char* reply;
        bool recipients;
    } cases[] = {
        {550, "550 5.1.1 <x@example.org>: Recipient address rejected: User unknown", true},
        {553, "553 5.1.3 Bad recipient address syntax", true},
        {501, "501 Syntax error in parameters", true},
        {550, "550 No such user here", true},
        {550, "550 5.7.1 Relaying denied", false},
        {554, "554 5.7.1 <x@example.net>: Relay access denied", false},
        {550, "550 relaying not permitted", false},
        {530, "530 5.7.0 Authentication required", false},
        {451, "451 4.3.0 Temporary failure", false},
        {450, "450 4.1.1 Mailbox unavailable", false},
        {552, "552 5.2.2 Mailbox full", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsRecipientRefusal(c.code, c.reply), c.recipients) << c.reply;
}

TEST(SmtpReplies, OnlyRecipientDeferralsWaitForTheNextRun)
{
    // Replies about the one recipient are deferred: 4.1.1, 4.2.x, 4.4.1 and greylisting under
    // 4.7.1. Those about the sender (4.1.7, 4.1.8), the server (4.3.x) or relaying are not, since
    // they would meet other recipients as well. With no enhanced code, 451 is deferred and 452 is
    // not.
    const struct
    {
        int code;
        const char* reply;
        bool deferred;
    } cases[] = {
        {451, "451 4.7.1 Greylisted, see http://example.org/greylist", true},
        {450, "450 4.7.1 <ann@example.org>: Recipient address rejected: Greylisted", true},
        {452, "452 4.2.2 Mailbox full", true},
        {450, "450 4.2.1 Mailbox busy, try again", true},
        {451, "451 4.4.1 No answer from host", true},
        {450, "450 4.1.1 <ann@example.org>: Recipient address rejected: unverified address", true},
        {450, "450 4.1.8 <survey@example.org>: Sender address rejected: Domain not found", false},
        {451, "451 4.1.7 Bad sender's mailbox address syntax", false},
        {451, "451 Try again later", true},
        {421, "421 4.3.2 Service shutting down", false},
        {451, "451 4.3.0 Temporary system failure", false},
        {452, "452 4.3.1 Insufficient system storage", false},
        {452, "452 4.5.3 Too many recipients", false},
        {451, "451 4.7.1 Relaying temporarily denied", false},
        {454, "454 4.7.0 TLS not available due to temporary reason", false},
        {432, "432 4.7.12 A password transition is needed", false},
        {452, "452 Insufficient system storage", false},
        {550, "550 5.1.1 User unknown", false},
        {250, "250 OK", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsRecipientDeferral(c.code, c.reply), c.deferred) << c.reply;
}

TEST(SessionLog, HidesEveryPassword)
{
    const struct
    {
        MailProtocol protocol;
        const char* line;
        // Tells whether the line belongs to a login dialogue. The bare base64 line is hidden with
        // either value, so a password does not show even when the flag is false.
        bool inLogin;
        // AUTH LOGIN stays readable because it carries no credentials on its own line, whereas
        // AUTH PLAIN has them as an argument. For APOP the user name is masked along with the
        // digest.
        const char* shown;
    } cases[] = {
        {MailProtocol::POP3, "USER ann", false, "USER ann"},
        {MailProtocol::POP3, "PASS secret", false, "PASS ****"},
        {MailProtocol::POP3, "APOP ann 0123abcd", false, "APOP ****"},
        {MailProtocol::SMTP, "AUTH PLAIN AGFubgBzZWNyZXQ=", false, "AUTH PLAIN ****"},
        {MailProtocol::SMTP, "AUTH LOGIN", false, "AUTH LOGIN"},
        {MailProtocol::SMTP, "c2VjcmV0", true, "****"},
        {MailProtocol::SMTP, "c2VjcmV0", false, "****"},
        {MailProtocol::SMTP, "MAIL FROM:<a@example.org>", false, "MAIL FROM:<a@example.org>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CSessionLog::Masked(c.line, c.protocol, c.inLogin), c.shown) << c.line;
}

TEST(MailServerField, TakesHostPortOrUrl)
{
    // A bare host takes its scheme from the protocol, and a port left out follows from the scheme:
    // 25 for smtp, 465 for smtps, 995 for pop3s. Surrounding spaces are trimmed, and brackets keep
    // the colons of an IPv6 address apart from the port. An empty field gives an empty URL.
    const struct
    {
        const char* field;
        MailProtocol protocol;
        const char* url;
        bool loopback;
    } cases[] = {
        {"mail.example.org", MailProtocol::SMTP, "smtp://mail.example.org:25", false},
        {"mail.example.org:587", MailProtocol::SMTP, "smtp://mail.example.org:587", false},
        {"smtps://mail.example.org", MailProtocol::SMTP, "smtps://mail.example.org:465", false},
        {"pop3s://pop.example.org", MailProtocol::POP3, "pop3s://pop.example.org:995", false},
        {" 127.0.0.1:1100 ", MailProtocol::POP3, "pop3://127.0.0.1:1100", true},
        {"[::1]:2525", MailProtocol::SMTP, "smtp://[::1]:2525", true},
        {"", MailProtocol::SMTP, "", false},
    };
    for (const auto& c : cases) {
        const MailServer server = ParseMailServer(c.field, c.protocol);
        EXPECT_EQ(server.url, c.url) << c.field;
        EXPECT_EQ(server.loopback, c.loopback) << c.field;
    }
}

// Only this machine may have the password in the clear: a name is some other machine however it begins.
TEST(MailServerField, TakesOnlyLoopbackAddressesForThisMachine)
{
    const struct
    {
        const char* host;
        bool loopback;
    } cases[] = {
        {"localhost", true},
        {"LocalHost:25", true},
        {"127.0.0.1", true},
        {"127.0.0.9:2525", true},
        {"127.255.255.254", true},
        {"[::1]", true},
        {"[0:0:0:0:0:0:0:1]:110", true},
        {"127.attacker.example", false},
        {"127.0.0.1.example.org", false},
        {"127.example:25", false},
        {"localhost.attacker.example", false},
        {"127.0.0.256", false},
        {"1127.0.0.1", false},
        {"128.0.0.1", false},
        {"[::2]", false},
        {"[::ffff:10.0.0.1]", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseMailServer(c.host, MailProtocol::SMTP).loopback, c.loopback) << c.host;
}

} // namespace
