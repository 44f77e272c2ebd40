#pragma once
// Sends messages through one SMTP server over one connection, kept open from message to message: libcurl
// connects, does TLS and the login, and the mail transactions are ours, so that a refused recipient costs only
// an RSET. A login is made only when the server asks for one, and then over TLS only (a server on this machine
// needs none).

#include "platform/core/exceptions.h"
#include "platform/mail/line_connection.h"
#include "platform/mail/mail_server.h"
#include "platform/mail/session_log.h"

#include <memory>
#include <string>
#include <string_view>

class CSmtpError : public CException
{
public:
    // The part of the conversation that failed.
    enum Stage
    {
        CONNECT,
        GREETING,
        LOGIN,
        SENDER,
        RECIPIENT,
        DATA,
        CLOSING,
        OTHER,
    };
    CSmtpError(Stage stage, int responseCode, std::string detail, bool lost = false)
        : CException(std::move(detail)), m_stage(stage), m_responseCode(responseCode), m_connectionLost(lost)
    {
    }
    const char* ClassName() const noexcept override { return "CSmtpError"; }

    Stage m_stage;
    // The server's reply code, 0 when it gave none.
    int m_responseCode;
    // The connection broke off in that part, rather than the server refusing it.
    bool m_connectionLost;
};

enum class SmtpResult
{
    SENT,
    // The server refused the recipient for good as unknown or malformed: a failure of this message alone.
    RECIPIENT_REFUSED,
    // The server refused the recipient for now (a full mailbox, greylisting): the message may go on a later try.
    RECIPIENT_DEFERRED,
};

// True for a reply to RCPT that refuses that one address (unknown, malformed) rather than the session
// (relaying, login, policy) or for now (4xx).
bool IsRecipientRefusal(int code, std::string_view reply);

// True for a 4xx reply to RCPT that puts off that one address (greylisting, a full mailbox) rather than the
// session (the service closing, too many recipients, the server's own storage, a login or TLS).
bool IsRecipientDeferral(int code, std::string_view reply);

// True when an address can go into an SMTP command as it is: no blanks, controls or angle brackets.
bool IsSafeSmtpAddress(std::string_view address);

class CSmtpClient
{
public:
    CSmtpClient(MailServer server, std::string user, std::string password, const std::string& logPath);
    ~CSmtpClient();
    CSmtpClient(const CSmtpClient&) = delete;
    CSmtpClient& operator=(const CSmtpClient&) = delete;

    // The addresses must be safe (IsSafeSmtpAddress). Throws CSmtpError for every failure of the session.
    SmtpResult Send(const std::string& from, const std::string& to, std::string_view message);
    // The server's last reply line, such as the refusal behind RECIPIENT_DEFERRED.
    const std::string& LastReply() const { return m_lastReply; }

private:
    struct Reply
    {
        int code = 0;
        // The last line, without its line end.
        std::string text;
    };

    void Connect();
    Reply Command(const std::string& line);
    Reply ReadReply();
    void SendData(std::string_view message);
    // Ends a refused transaction so that the connection serves the next message.
    void Reset();
    [[noreturn]] void Fail(CSmtpError::Stage stage, const Reply& reply);

    MailServer m_server;
    std::string m_user;
    std::string m_password;
    CSessionLog m_log;
    CLineConnection m_connection;
    bool m_login = false;
    std::string m_lastReply;
};
