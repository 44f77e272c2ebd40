/*
 * Drives CMailService_SMTPPOP through whole sessions against test servers and checks what the
 * caller sees, what the servers hold afterwards and what the logs contain. A test starts its
 * servers, builds settings from their addresses, logs on, then receives and releases messages or
 * sends some. Logging on talks to the POP server even when a test only sends, so the sending tests
 * run on a second fixture that keeps one ready. Failures are compared by their exact message text,
 * so a change of wording in the transport shows up here. The server timeout is process-wide state,
 * which tests shorten for a scope and then put back.
 */
#include "mail/transports/smtp_pop_transport.h"

#include "foundation/errors.h"
#include "platform/core/temp_folder.h"
#include "platform/mail/mail_server.h"
#include "tests/support/environment_variable.h"
#include "tests/support/file_bytes.h"
#include "tests/support/mail_servers.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace {

// Builds a raw message as a server stores it. The subject also serves as the local part of the
// Message-ID, so messages with different subjects get different ids, and a subject must be usable
// inside an id. The body is appended as it is, so the caller supplies its CRLF line ends.
std::string Mail(const std::string& subject, const std::string& body, const std::string& from = "bob@example.org")
{
    return "From: Bob Stone <" + from + ">\r\nTo: ann@example.org\r\nSubject: " + subject + "\r\nMessage-ID: <" +
           subject + "@example.org>\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + body;
}

// Shortens the global server timeout for one scope. The destructor restores it even when a failed
// ASSERT returns early, so a short limit cannot leak into later tests.
class CShortTimeout
{
public:
    // The old value is saved in the initializer list, before the body overwrites it.
    explicit CShortTimeout(std::chrono::milliseconds timeout) : m_saved(MailServerTimeout())
    {
        SetMailServerTimeout(timeout);
    }
    ~CShortTimeout() { SetMailServerTimeout(m_saved); }

private:
    std::chrono::milliseconds m_saved;
};

// GoogleTest makes a new fixture object for each test, so each one starts with its own m_home. The
// servers that tests declare locally are destroyed before it.
class SmtpPop : public ::testing::Test
{
protected:
    // Fills in the account that the test POP server accepts. The SMTP server stays empty for tests
    // that only read mail; the same account and password also serve for the SMTP login in the
    // tests that need one.
    CMailSettings Settings(const std::string& pop, const std::string& smtp = {})
    {
        CMailSettings settings;
        settings.m_mailSystem = "SMTP/POP";
        settings.m_address = "quorin@example.org";
        settings.m_popServer = pop;
        settings.m_popAccount = "ann";
        settings.m_popPassword = "secret";
        settings.m_smtpServer = smtp;
        return settings;
    }
    // Logs on with a service of its own, so no state carries over between calls. A logon that
    // succeeds returns "no error", which matches no expected text and so fails the comparison.
    // Exceptions of types other than CKSException pass through and fail the test.
    std::string LogOnError(CMailSettings settings)
    {
        CMailService_SMTPPOP service;
        try {
            service.LogOn(nullptr, settings, false, true, 3);
        } catch (const CKSException& e) {
            return e.m_message;
        }
        return "no error";
    }
    // The error that sending the message throws.
    static std::string SendError(CMailService_SMTPPOP& service, CMailMessage& message)
    {
        // Only a thrown error counts here. A SendMessage that returns false, as it does for a
        // mistyped recipient, also ends in "no error"; tests of that case must look at the return
        // value and m_errorCode.
        try {
            service.SendMessage(message, false);
        } catch (const CKSException& e) {
            return e.m_message;
        }
        return "no error";
    }
    static std::string SendError(CMailService_SMTPPOP& service, const std::string& recipient)
    {
        CMailMessage message;
        message.m_recipient = recipient;
        return SendError(service, message);
    }

    CTempHome m_home;
};

TEST_F(SmtpPop, ReadsTheMailboxInOrderAndDeletesAtLogOff)
{
    CPopServer server(m_home.Path(), {});
    server.AddMessage(Mail("one", "first\r\n"));
    // POP3 ends a message with a line holding a single dot and doubles a dot that starts a line.
    // The body must come back with exactly one dot, which shows that the doubling was undone.
    server.AddMessage(Mail("two", "second\r\n.leading dot\r\n"));
    server.AddMessage(Mail("three", "third\r\n"));
    // Declared outside the inner scope because the service hands back the address of this very
    // object, so it has to outlive the service.
    CMailSettings settings = Settings(server.Address());
    {
        CMailService_SMTPPOP service;
        service.LogOn(nullptr, settings, false, true, 3);
        EXPECT_EQ(service.GetCallerSettings(), &settings);
        ASSERT_EQ(service.GetMessageCount(), 3);
        CMailMessage message;
        std::vector<std::string> ids;
        ASSERT_TRUE(service.ReceiveMessage(message, true));
        EXPECT_EQ(message.m_subject, "one");
        EXPECT_EQ(message.m_sender, "bob@example.org");
        EXPECT_EQ(message.m_displayName, "Bob Stone");
        EXPECT_EQ(message.m_body, "first\r\n");
        EXPECT_EQ(message.m_received, 1);
        ids.push_back(message.m_messageId);
        // Deleting the first does not make the second skip.
        service.ReleaseMessage(RELEASE_DELETE);
        ASSERT_TRUE(service.ReceiveMessage(message, true));
        EXPECT_EQ(message.m_subject, "two");
        EXPECT_EQ(message.m_body, "second\r\n.leading dot\r\n");
        ids.push_back(message.m_messageId);
        // The middle message is the one kept, so a mix-up of message numbers at deletion would
        // leave the wrong subject behind.
        service.ReleaseMessage(RELEASE_LEAVE);
        ASSERT_TRUE(service.ReceiveMessage(message, true));
        EXPECT_EQ(message.m_subject, "three");
        EXPECT_EQ(message.GetAttachment(0), nullptr);
        ids.push_back(message.m_messageId);
        service.ReleaseMessage(RELEASE_DELETE);
        // The end of the mailbox is a plain false, not an exception.
        EXPECT_FALSE(service.ReceiveMessage(message, true));

        for (const std::string& id : ids)
            EXPECT_FALSE(id.empty());
        EXPECT_NE(ids[0], ids[1]);
        EXPECT_NE(ids[1], ids[2]);
        // Nothing is deleted before the session ends.
        EXPECT_EQ(server.Messages().size(), 3u);
        service.LogOff();
        EXPECT_EQ(service.GetCallerSettings(), nullptr);
    }
    // Three messages less the two released with RELEASE_DELETE leaves one, and it must be "two".
    const auto left = server.Messages();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_NE(left[0].find("Subject: two"), std::string::npos);

    // The logs are private and hold no password.
    const std::string log = FileText(PrivateTempFolder() + "POP.txt");
    // Finding the command first proves that the log was written; an empty file would pass the
    // password checks below without showing anything.
    EXPECT_NE(log.find("RETR 1"), std::string::npos);
    EXPECT_EQ(log.find("secret"), std::string::npos);
    EXPECT_EQ(log.find("c2VjcmV0"), std::string::npos);         // "secret" in base64
    EXPECT_EQ(log.find("AGFubgBzZWNyZXQ="), std::string::npos); // the PLAIN login
}

TEST_F(SmtpPop, ADroppedDownloadFailsInBoundedTimeAndDeletesNothing)
{
    // Declared before the service and so destroyed after it, which keeps the short limit in force
    // while the service's destructor runs.
    CShortTimeout timeout(std::chrono::milliseconds(3000));
    CPopServer server(m_home.Path(), {});
    server.AddMessage(Mail("one", "first\r\n"));
    // The 20000 characters are far more than the 5000 given to the proxy, so the break falls
    // inside this message and not after it.
    server.AddMessage(Mail("two", std::string(20000, 'x') + "\r\n"));
    server.AddMessage(Mail("three", "third\r\n"));
    CDroppingProxy proxy(server.Port(), "RETR ", 2, 5000);
    CMailSettings settings = Settings(proxy.Address());
    CMailService_SMTPPOP service;
    service.LogOn(nullptr, settings, false, true, 3);
    // Messages are asked for ahead, so the loss shows at the next command, whichever it is.
    std::vector<std::string> subjects;
    std::string failure;
    try {
        CMailMessage message;
        while (service.ReceiveMessage(message, true)) {
            subjects.push_back(message.m_subject);
            service.ReleaseMessage(RELEASE_DELETE);
        }
    } catch (const CKSException& e) {
        failure = e.m_message;
    }
    // A subject is recorded only once ReceiveMessage has returned true, so the half-read second
    // message must not appear.
    EXPECT_EQ(subjects, std::vector<std::string>{"one"});
    EXPECT_EQ(failure, "Error: Connection lost while downloading message") << "nothing was being deleted";
    EXPECT_NO_THROW(service.LogOff()); // nothing was marked, so nothing is lost
    // "one" was released for deletion and still stays. POP3 removes messages only when the session
    // ends properly with QUIT, which the lost connection prevented.
    EXPECT_EQ(server.Messages().size(), 3u);
}

TEST_F(SmtpPop, EachConnectFailureHasItsRow)
{
    CShortTimeout timeout(std::chrono::milliseconds(1500));
    // Two servers run side by side, so each gets its own directory below the home.
    CPopServer plain(m_home.Path() / "plain", {});
    CPopServer secure(m_home.Path() / "secure", {.tls = true});
    CSilentServer silent;
    // A port on which nothing listens, so the connection is refused at once and needs no timeout.
    const std::string refused = "127.0.0.1:" + std::to_string(FreeLoopbackPort());
    CMailSettings wrongPassword = Settings(plain.Address());
    wrongPassword.m_popPassword = "wrong";
    const std::string connecting = "Error: Error connecting to host while connecting pop session";

    EXPECT_EQ(LogOnError(Settings(refused)), connecting);
    EXPECT_EQ(LogOnError(wrongPassword), "Error: Bad user name or password while connecting pop session");
    // The test's certificate is not trusted without SSL_CERT_FILE.
    EXPECT_EQ(LogOnError(Settings("pop3s://127.0.0.1:" + std::to_string(secure.TlsPort()))), connecting);
    const auto start = std::chrono::steady_clock::now();
    // Here only the timeout can end the wait. With 1500 ms set, the bound of 10 seconds leaves
    // ample room for a slow machine and still catches a logon that hangs.
    EXPECT_EQ(LogOnError(Settings(silent.Address())), connecting);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST_F(SmtpPop, ARefusedListEndsTheLogonAtOnce)
{
    CPopServer server(m_home.Path(), {});
    server.AddMessage(Mail("one", "first\r\n"));
    CDroppingProxy proxy(server.Port(), "LIST", 1, 0, "-ERR [SYS/TEMP] Mailbox is busy");
    // The usual wait for a server, which a list that never comes would use up.
    ASSERT_GE(MailServerTimeout(), std::chrono::seconds(30));
    // The bound of 10 seconds lies below the wait of at least 30 seconds asserted above, so the
    // test passes only if the refusal itself ends the logon. Shortening the timeout here would
    // make the check meaningless.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(LogOnError(Settings(proxy.Address())), "Error: Exception while downloading message headers");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(server.Messages().size(), 1u);
}

TEST_F(SmtpPop, ATemporaryFolderThatIsNotOursIsNamedWithWhatIsWrong)
{
    // Must be the same path that the transport works out for its private folder, with the user id
    // in the name; otherwise the obstacles below would stand in nobody's way.
    const std::string folder = (m_home.Path() / "runtime" / ("quorin-" + std::to_string(getuid()))).string();
    // The number appears again, written out, in the expected text of the second case, so both must
    // change together.
    constexpr uid_t STRANGER = 54321;
    // Each case puts an obstacle in the folder's place through take and names the exact text
    // expected. The case that needs root comes last because a skip leaves the whole test, and the
    // other case should have run by then.
    const struct
    {
        const char* why;
        bool needsRoot;
        std::function<void()> take;
        std::string text;
    } cases[] = {
        {"a link in its place", false, [&] { std::filesystem::create_directory_symlink(m_home.Path(), folder); },
         "The private temporary folder '" + folder + "' cannot be made: something that is not a folder has its name."},
        {"made first by another user", true,
         [&] {
             // A failed chown throws, so that a broken setup is not mistaken for a wrong answer of
             // the transport.
             std::filesystem::create_directory(folder);
             if (chown(folder.c_str(), STRANGER, STRANGER) != 0)
                 throw std::runtime_error("cannot give the folder away");
         },
         "The private temporary folder '" + folder +
             "' belongs to another user, uid 54321, so it cannot be used. That user or the administrator can "
             "remove it."},
    };
    for (const auto& c : cases) {
        // Clears what the previous case left. For a symbolic link remove_all deletes the link and
        // not its target, which matters because the link points at the test's home.
        std::filesystem::remove_all(folder);
        if (c.needsRoot && geteuid() != 0)
            GTEST_SKIP() << "only root can give a folder to another user";
        c.take();
        // Logging on asks for the folder before it speaks to any server.
        std::string text = "no error";
        try {
            CMailService_SMTPPOP service;
            // No server listens there. If the folder were not checked first, the text would be
            // that of a failed connection and the comparison would fail.
            CMailSettings settings = Settings("127.0.0.1:" + std::to_string(FreeLoopbackPort()));
            service.LogOn(nullptr, settings, false, true, 3);
        } catch (const CException& e) {
            text = ReportException(&e, false);
        }
        EXPECT_EQ(text, c.text) << c.why;
    }
}

TEST_F(SmtpPop, ReadsOverTlsFromTheStartAndAfterStls)
{
    CPopServer server(m_home.Path(), {.tls = true});
    // Comes after the server because the server supplies the certificate file, and before the
    // first logon, which needs it to accept the certificate.
    const CEnvironmentVariable trust("SSL_CERT_FILE", server.CertificateFile());
    server.AddMessage(Mail("secure", "text\r\n"));
    // The first address asks for TLS from the first byte on the TLS port; the second is the
    // ordinary port, where the session starts in plain text and is upgraded by STLS. The message
    // is never released for deletion, so the second round finds it again.
    for (const std::string& address : {"pop3s://127.0.0.1:" + std::to_string(server.TlsPort()), server.Address()}) {
        CMailSettings settings = Settings(address);
        CMailService_SMTPPOP service;
        service.LogOn(nullptr, settings, false, true, 3);
        CMailMessage message;
        ASSERT_TRUE(service.ReceiveMessage(message, true)) << address;
        EXPECT_EQ(message.m_subject, "secure");
    }
    EXPECT_EQ(FileText(PrivateTempFolder() + "POP.txt").find("secret"), std::string::npos);
}

// Adds the POP server that LogOn needs before anything can be sent. As a member of the derived
// class, m_pop is destroyed before m_home, in which it was started.
class SmtpPopSending : public SmtpPop
{
protected:
    void SetUp() override { m_pop = std::make_unique<CPopServer>(m_home.Path(), CPopServer::Options{}); }
    std::unique_ptr<CPopServer> m_pop;
};

TEST_F(SmtpPopSending, AMailingGoesOverOneConnectionAsWellFormedMime)
{
    CSmtpServer smtp(m_home.Path(), {});
    CMailSettings settings = Settings(m_pop->Address(), smtp.Address());
    CMailService_SMTPPOP service;
    service.LogOn(nullptr, settings, false, true, 3);
    // Longer than the 998 characters a mail line may have, so the sender has to encode or fold the
    // body. The line of 3000 characters in the form puts the same demand on the attachment.
    const std::string longLine(1500, 'w');
    const std::string form = "<html><body>" + std::string(3000, 'f') + "</body></html>\r\n";
    for (int i = 0; i < 3; ++i) {
        CMailMessage message;
        message.m_recipient = "Carl Dee <carl" + std::to_string(i) + "@example.org>";
        // A single-byte accented letter. It has to arrive as the two UTF-8 bytes C3 A9 in the To
        // header, where this display name also replaces the "Carl Dee" of the recipient.
        message.m_displayName = "Carl D\xE9";
        message.m_subject = "Survey " + std::to_string(i);
        message.m_body = "Dear Carl,\n" + longLine + "\nBye\n";
        // Only the middle message differs, and it is the one examined below, so a value carried
        // over from the first message would be noticed.
        message.m_autoSubmittedAs = i == 1 ? "auto-replied" : "auto-generated";
        message.AddAttachmentFromText(form, "WebForm.htm", -1);
        ASSERT_TRUE(service.SendMessage(message, false));
        EXPECT_EQ(message.m_errorCode, 0);
    }
    const auto received = smtp.Received();
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(smtp.Connections(), 1);
    EXPECT_EQ(received[1].from, "quorin@example.org");
    ASSERT_EQ(received[1].recipients.size(), 1u);
    // The envelope takes the bare address; the name belongs only in the header.
    EXPECT_EQ(received[1].recipients[0], "carl1@example.org");

    // An independent parser reads the message, so a mistake shared by the project's own writer and
    // reader cannot hide.
    const ParsedMail parsed = ParseMailWithPython(received[1].content, m_home.Path());
    EXPECT_FALSE(parsed.defects);
    EXPECT_EQ(parsed.headers.at("Subject"), "Survey 1");
    EXPECT_EQ(parsed.headers.at("To"), "Carl D\xC3\xA9 <carl1@example.org>");
    EXPECT_EQ(parsed.headers.at("From"), "quorin@example.org");
    EXPECT_EQ(parsed.headers.at("MIME-Version"), "1.0");
    EXPECT_EQ(parsed.headers.count("Auto-Submitted") ? parsed.headers.at("Auto-Submitted") : "", "auto-replied");
    EXPECT_TRUE(parsed.headers.count("Date"));
    EXPECT_NE(parsed.headers.at("Message-ID").find("@example.org>"), std::string::npos);
    EXPECT_EQ(parsed.body, "Dear Carl,\n" + longLine + "\nBye\n");
    ASSERT_EQ(parsed.attachments.size(), 1u);
    EXPECT_EQ(parsed.attachments[0].first, "WebForm.htm");
    EXPECT_EQ(parsed.attachments[0].second, form);
    // Every line of the raw message stays within the limit of the format.
    std::istringstream lines(received[1].content);
    // getline splits at LF and leaves the CR in the line, so the CR counts too and the check is
    // one character stricter than the format's limit.
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 998u);
}

TEST_F(SmtpPopSending, ARefusedRecipientFailsOnlyItsMessage)
{
    // "typo" and "far" are both refused with 550. They differ in the extended code, 5.1.1 against
    // 5.7.1, and the first must fail one message while the second ends the mailing.
    CSmtpServer smtp(m_home.Path(), {.tls = false,
                                     .user = {},
                                     .password = {},
                                     .refusedRecipients = {{"typo@example.org", "550 5.1.1 User unknown"},
                                                           {"bad@example.org", "553 Malformed address"},
                                                           {"far@example.net", "550 5.7.1 Relaying denied"},
                                                           {"later@example.org", "451 4.3.0 Try again later"}}});
    CMailSettings settings = Settings(m_pop->Address(), smtp.Address());
    CMailService_SMTPPOP service;
    service.LogOn(nullptr, settings, false, true, 3);
    // Good recipients stand between the bad ones to show that the session is still usable after a
    // refusal. The recipient with a line break must be rejected whole: sent as it is, its second
    // line would reach the server as a command of its own.
    const struct
    {
        const char* recipient;
        bool sent;
        int errorCode;
    } cases[] = {
        {"typo@example.org", false, 14}, {"ok1@example.org", true, 0},
        {"bad@example.org", false, 14},  {"ann@example.org\r\nRCPT TO:<evil@example.org>", false, 14},
        {"no address here", false, 14},  {"ok2@example.org", true, 0},
    };
    for (const auto& c : cases) {
        CMailMessage message;
        message.m_recipient = c.recipient;
        message.m_subject = "Hello";
        message.m_body = "Text";
        EXPECT_EQ(service.SendMessage(message, false), c.sent) << c.recipient;
        EXPECT_EQ(message.m_errorCode, c.errorCode) << c.recipient;
    }
    const auto received = smtp.Received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].recipients, std::vector<std::string>{"ok1@example.org"});
    EXPECT_EQ(received[1].recipients, std::vector<std::string>{"ok2@example.org"});
    // A refused recipient costs the mailing no connection.
    EXPECT_EQ(smtp.Connections(), 1);

    // Refusals that concern the session still end the mailing.
    const std::string recipientError = "Error: An error was reported in response to a recipient address. The SMTP "
                                       "server may refuse to handle mail for unknown recipients while sending";
    for (const char* recipient : {"far@example.net", "later@example.org"})
        EXPECT_EQ(SendError(service, recipient), recipientError) << recipient;
}

TEST_F(SmtpPopSending, AMissingAttachmentOrServerFailsTheSend)
{
    CSmtpServer smtp(m_home.Path(), {});
    CMailSettings settings = Settings(m_pop->Address(), smtp.Address());
    CMailService_SMTPPOP service;
    service.LogOn(nullptr, settings, false, true, 3);
    CMailMessage message;
    message.m_recipient = "carl@example.org";
    message.AddAttachmentFromText("x", "form.htm", -1);
    // The attachment's text lives in a file that is opened at sending. Removing it in between
    // makes the open fail.
    std::remove(message.GetAttachment(0)->m_path.c_str());
    EXPECT_EQ(SendError(service, message), "Error: Failure opening file while adding attachment");
    EXPECT_TRUE(smtp.Received().empty());

    CShortTimeout timeout(std::chrono::milliseconds(1500));
    CSilentServer silent;
    for (const std::string& server : {"127.0.0.1:" + std::to_string(FreeLoopbackPort()), silent.Address()}) {
        // LogOn must succeed although the SMTP server cannot be reached, because that connection
        // is made only when a message is sent. It stands outside SendError, so an error thrown
        // there would fail the test.
        CMailSettings unreachable = Settings(m_pop->Address(), server);
        CMailService_SMTPPOP other;
        other.LogOn(nullptr, unreachable, false, true, 3);
        EXPECT_EQ(SendError(other, "carl@example.org"),
                  "Error: There was an error connecting to the SMTP mail server while sending")
            << server;
    }
}

TEST_F(SmtpPopSending, LogsInOverTlsWhenTheServerDemandsIt)
{
    // TLS is offered but not from the start, so the client has to upgrade the plain connection
    // before it logs in. The user and password equal those in Settings.
    CSmtpServer smtp(m_home.Path(),
                     {.tls = true, .implicitTls = false, .user = "ann", .password = "secret", .refusedRecipients = {}});
    const CEnvironmentVariable trust("SSL_CERT_FILE", smtp.CertificateFile());
    CMailSettings settings = Settings(m_pop->Address(), smtp.Address());
    {
        CMailService_SMTPPOP service;
        service.LogOn(nullptr, settings, false, true, 3);
        CMailMessage message;
        message.m_recipient = "carl@example.org";
        message.m_subject = "Hi";
        ASSERT_TRUE(service.SendMessage(message, false));
        ASSERT_EQ(smtp.Received().size(), 1u);
    }
    const std::string log = FileText(PrivateTempFolder() + "SMTP.txt");
    // The login must be visible in the log, or the searches for the password would prove nothing.
    EXPECT_NE(log.find("AUTH"), std::string::npos) << log;
    EXPECT_EQ(log.find("secret"), std::string::npos);
    EXPECT_EQ(log.find("c2VjcmV0"), std::string::npos);
    EXPECT_EQ(log.find("AGFubgBzZWNyZXQ="), std::string::npos);
}

TEST_F(SmtpPopSending, ARefusedLoginEndsTheMailing)
{
    // The password differs from the one in Settings, while the certificate is trusted below. That
    // leaves the login as the step that fails, and not the connection.
    CSmtpServer smtp(m_home.Path(),
                     {.tls = true, .implicitTls = false, .user = "ann", .password = "other", .refusedRecipients = {}});
    const CEnvironmentVariable trust("SSL_CERT_FILE", smtp.CertificateFile());
    CMailSettings settings = Settings(m_pop->Address(), smtp.Address());
    CShortTimeout timeout(std::chrono::milliseconds(3000));
    {
        CMailService_SMTPPOP service;
        service.LogOn(nullptr, settings, false, true, 3);
        EXPECT_EQ(SendError(service, "carl@example.org"),
                  "Error: There was a problem initiating the conversation with the mail server. Ensure the setting "
                  "of the Domain property is correct while sending");
    }
    EXPECT_TRUE(smtp.Received().empty());
}

TEST_F(SmtpPop, AMessageThatCannotBeDecodedDoesNotBlockTheOthers)
{
    CPopServer server(m_home.Path(), {});
    // The length of 36 covers the whole literal, so a change to the text has to change the number
    // as well.
    server.AddMessage(std::string("\x01\x02 no headers at all \xFF\xFE\r\nsome text\r\n", 36));
    // Names the boundary x, but no line of the body contains it, so the message cannot be split
    // into parts.
    server.AddMessage("Content-Type: multipart/mixed; boundary=x\r\nSubject: broken\r\n\r\nno boundary, no end\r\n");
    server.AddMessage(Mail("fine", "text\r\n"));
    CMailSettings settings = Settings(server.Address());
    CMailService_SMTPPOP service;
    service.LogOn(nullptr, settings, false, true, 3);
    std::vector<std::string> bodies;
    CMailMessage message;
    while (service.ReceiveMessage(message, true)) {
        // The first two messages have no Message-ID header, so a non-empty id shows that it does
        // not depend on one.
        EXPECT_FALSE(message.m_messageId.empty());
        bodies.push_back(message.m_body);
        service.ReleaseMessage(RELEASE_LEAVE);
    }
    ASSERT_EQ(bodies.size(), 3u);
    // For the damaged messages only a piece of the text is required, since no exact body is
    // promised. The intact one must match completely.
    EXPECT_NE(bodies[0].find("some text"), std::string::npos);
    EXPECT_NE(bodies[1].find("no end"), std::string::npos);
    EXPECT_EQ(bodies[2], "text\r\n");
}

TEST_F(SmtpPop, TakesTheSenderFromTheFromTextAndReadsForwardedMessages)
{
    CPopServer server(m_home.Path(), {});
    server.AddMessage("From: Big Bug bb@bug.com\r\nSubject: plain\r\n\r\nName: [Big]\r\n");
    // Three parts: a text with a file name, a PDF and a forwarded message. The first still becomes
    // the body in spite of its name, and the PDF is dropped, so the forwarded text has index 0 and
    // index 1 is null.
    server.AddMessage("From: Ann <ann@example.org>\r\nSubject: Fwd: Survey\r\nMIME-Version: 1.0\r\n"
                      "Content-Type: multipart/mixed; boundary=b\r\n\r\n"
                      "--b\r\nContent-Type: text/plain; name=note.txt\r\n\r\nMy answers are below.\r\n"
                      "--b\r\nContent-Type: application/pdf; name=cv.pdf\r\n\r\n%PDF\r\n"
                      "--b\r\nContent-Type: message/rfc822\r\n\r\n"
                      "From: Ann <ann@example.org>\r\nSubject: Re: Survey\r\n\r\nName: [Ann]\r\n--b--\r\n");
    CMailSettings settings = Settings(server.Address());
    CMailService_SMTPPOP service;
    service.LogOn(nullptr, settings, false, true, 3);
    CMailMessage message;
    ASSERT_TRUE(service.ReceiveMessage(message, true));
    EXPECT_EQ(message.m_sender, "bb@bug.com");
    EXPECT_EQ(message.GetAttachment(0), nullptr);
    service.ReleaseMessage(RELEASE_LEAVE);

    ASSERT_TRUE(service.ReceiveMessage(message, true));
    EXPECT_EQ(message.m_sender, "ann@example.org");
    // No line end remains, because in MIME the CRLF before a boundary line belongs to the
    // boundary.
    EXPECT_EQ(message.m_body, "My answers are below.");
    // Of the attachments only the forwarded message's text comes, as the texts of attachments do.
    ASSERT_NE(message.GetAttachment(0), nullptr);
    EXPECT_EQ(message.GetAttachment(1), nullptr);
    EXPECT_EQ(FileText(message.GetAttachment(0)->m_path), "Name: [Ann]");
    // The path is copied first because Clear removes the attachment together with its file.
    const std::string copy = message.GetAttachment(0)->m_path;
    message.Clear();
    EXPECT_FALSE(std::filesystem::exists(copy));
}

TEST_F(SmtpPopSending, AnUntrustedCertificateIsAConnectFailure)
{
    CSmtpServer smtp(m_home.Path(),
                     {.tls = true, .implicitTls = false, .user = {}, .password = {}, .refusedRecipients = {}});
    // SSL_CERT_FILE is not pointed at the server's certificate here, unlike in the tests that
    // succeed over TLS. The failed check is reported with the same text as an unreachable server.
    CMailSettings settings = Settings(m_pop->Address(), smtp.Address());
    CMailService_SMTPPOP service;
    service.LogOn(nullptr, settings, false, true, 3);
    EXPECT_EQ(SendError(service, "carl@example.org"),
              "Error: There was an error connecting to the SMTP mail server while sending");
    EXPECT_TRUE(smtp.Received().empty());
}

TEST_F(SmtpPopSending, SendsOverTlsFromTheStart)
{
    CSmtpServer smtp(m_home.Path(),
                     {.tls = true, .implicitTls = true, .user = {}, .password = {}, .refusedRecipients = {}});
    const CEnvironmentVariable trust("SSL_CERT_FILE", smtp.CertificateFile());
    // The smtps scheme makes the client start TLS at once; the server is set to expect that on the
    // port that Address gives.
    CMailSettings settings = Settings(m_pop->Address(), "smtps://" + smtp.Address());
    CMailService_SMTPPOP service;
    service.LogOn(nullptr, settings, false, true, 3);
    CMailMessage message;
    message.m_recipient = "carl@example.org";
    message.m_subject = "Secure";
    ASSERT_TRUE(service.SendMessage(message, false));
    ASSERT_EQ(smtp.Received().size(), 1u);
    EXPECT_EQ(ParseMailWithPython(smtp.Received()[0].content, m_home.Path()).headers.at("Subject"), "Secure");
}

TEST_F(SmtpPop, ALostCommitIsReportedByLogOffButNeverByTheDestructor)
{
    CPopServer server(m_home.Path(), {});
    server.AddMessage(Mail("one", "first\r\n"));
    // Both ways of ending a session share one server. This works because the deletion is lost each
    // time, so the second round finds the message again.
    for (const bool explicitLogOff : {true, false}) {
        // The connection breaks as QUIT would commit the deletion.
        CDroppingProxy proxy(server.Port(), "QUIT", 1, 0);
        CMailSettings settings = Settings(proxy.Address());
        // Held by pointer so that the destructor runs inside the check further down, at a chosen
        // moment.
        auto service = std::make_unique<CMailService_SMTPPOP>();
        service->LogOn(nullptr, settings, false, true, 3);
        CMailMessage message;
        ASSERT_TRUE(service->ReceiveMessage(message, true));
        service->ReleaseMessage(RELEASE_DELETE);
        if (explicitLogOff) {
            try {
                service->LogOff();
                // Reached only when LogOff returns normally, which would hide from the caller that
                // the message was not deleted.
                ADD_FAILURE();
            } catch (const CKSException& e) {
                EXPECT_EQ(e.m_message, "Error: Connection lost while deleting message from server");
            }
        }
        // In the first round this follows a LogOff that has already failed; in the second the
        // destructor itself meets the broken connection. Neither may let an exception out.
        EXPECT_NO_THROW(service.reset());
        EXPECT_EQ(server.Messages().size(), 1u);
    }
}

} // namespace
