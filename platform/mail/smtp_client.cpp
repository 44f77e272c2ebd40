/*
 * Carries out SMTP mail transactions over a connection that libcurl opens and that stays open for
 * the next message. Send issues MAIL, RCPT and DATA in that order; a refused RCPT becomes a result
 * when the reply is about that one address, and other refusals become a CSmtpError or lead to a
 * reconnect with a login. The free functions tell these cases apart by the reply code, the
 * enhanced status code and words in the text. Once a server has demanded a login, m_login stays
 * set for later connections.
 */
#include "platform/mail/smtp_client.h"

#include "platform/core/ascii_case.h"

#include <curl/curl.h>

#include <cctype>
#include <cstring>
#include <regex>

namespace {

// The words must be given in lower case, as only the reply is lowered.
bool Mentions(std::string_view reply, std::initializer_list<const char*> words)
{
    const std::string lower = LowerAscii(reply);
    for (const char* word : words)
        if (lower.find(word) != std::string::npos)
            return true;
    return false;
}

// The reply demands a login before mail is taken.
bool AsksForLogin(int code, std::string_view reply)
{
    // "550 5.7.0 Authentication required" counts just as any 530 does.
    return code == 530 ||
           (code / 100 == 5 && reply.find("5.7.0") != std::string_view::npos && Mentions(reply, {"auth"}));
}

} // namespace

bool IsRecipientRefusal(int code, std::string_view reply)
{
    if (code < 500 || code == 530)
        return false;
    static const std::regex ENHANCED(R"(\b5\.(\d{1,3})\.\d{1,3}\b)");
    std::match_results<std::string_view::const_iterator> match;
    // An enhanced code settles the matter by its subject: "550 5.1.1" gives "1" and refuses the
    // address, "550 5.7.1" gives "7" and does not.
    if (std::regex_search(reply.begin(), reply.end(), match, ENHANCED))
        return match[1] == "1";
    // Without an enhanced code the words are tried before the number, because 550 also serves for
    // relaying and policy: "550 Relaying denied" is no refusal of the address, "550 User unknown"
    // is one.
    if (Mentions(reply, {"relay", "auth", "denied", "access", "policy", "blocked", "spam", "login", "tls", "encrypt",
                         "quota", "full"}))
        return false;
    if (code == 550 || code == 551 || code == 553 || code == 501)
        return true;
    return Mentions(reply, {"unknown", "no such", "invalid", "malformed", "not exist", "unrouteable"});
}

bool IsRecipientDeferral(int code, std::string_view reply)
{
    // 421 closes the service, 432 and 454 are about a login or TLS.
    if (code / 100 != 4 || code == 421 || code == 432 || code == 454)
        return false;
    // These words outrank an enhanced code: "452 4.5.3 Too many recipients" ends here.
    if (Mentions(reply, {"relay", "auth", "login", "tls", "encrypt", "too many", "closing", "sender"}))
        return false;
    static const std::regex ENHANCED(R"(\b4\.(\d{1,3})\.(\d{1,3})\b)");
    std::match_results<std::string_view::const_iterator> match;
    if (std::regex_search(reply.begin(), reply.end(), match, ENHANCED)) {
        // Of the subjects, address (1), mailbox (2), network and routing (4) and policy (7) name the recipient;
        // the mail system (3), the protocol (5) and the content (6) belong to the session or the message.
        // X.1.7 and X.1.8 are about the sender's address.
        const std::string subject = match[1];
        const std::string detail = match[2];
        if (subject == "1")
            return detail != "7" && detail != "8";
        return subject == "2" || subject == "4" || subject == "7";
    }
    // With no enhanced code a 4xx is a deferral unless it speaks of the server itself: "450
    // Mailbox busy" is one, "452 Insufficient system storage" is not.
    return !Mentions(reply, {"storage", "system", "resources"});
}

bool IsSafeSmtpAddress(std::string_view address)
{
    if (address.empty())
        return false;
    for (const char c : address) {
        const auto byte = static_cast<unsigned char>(c);
        // CR and LF fall under the first test; inside an address they would end the command line
        // early. The cast keeps bytes from 0x80 up from turning negative and being refused as
        // controls.
        if (byte <= 0x20 || byte == 0x7F || c == '<' || c == '>')
            return false;
    }
    return true;
}

CSmtpClient::CSmtpClient(MailServer server, std::string user, std::string password, const std::string& logPath)
    : m_server(std::move(server)), m_user(std::move(user)), m_password(std::move(password)),
      m_log(logPath, MailProtocol::SMTP)
{
}

CSmtpClient::~CSmtpClient()
{
    if (!m_connection.IsOpen())
        return;
    try {
        // Command can throw, and an exception must not leave a destructor.
        Command("QUIT");
    } catch (...) {
        // A failure in saying goodbye has no one left to tell.
    }
}

void CSmtpClient::Connect()
{
    CLineConnection::Options options;
    options.url = m_server.url;
    options.protocols = "smtp,smtps";
    options.log = &m_log;
    options.useSsl = CURLUSESSL_TRY;
    if (m_login) {
        options.user = m_user;
        options.password = m_password;
        // A login goes over TLS only: TRY would send the password in the clear to a server without STARTTLS.
        options.useSsl = m_server.loopback ? CURLUSESSL_TRY : CURLUSESSL_ALL;
    }
    const int result = m_connection.Open(options);
    if (result == CURLE_OK)
        return;
    CSmtpError::Stage stage = CSmtpError::CONNECT;
    if (result == CURLE_LOGIN_DENIED)
        stage = CSmtpError::LOGIN;
    else if (result == CURLE_WEIRD_SERVER_REPLY)
        stage = CSmtpError::GREETING;
    throw CSmtpError(stage, 0, curl_easy_strerror(static_cast<CURLcode>(result)));
}

CSmtpClient::Reply CSmtpClient::ReadReply()
{
    Reply reply;
    for (;;) {
        std::string line(m_connection.ReadLine());
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        m_log.Received(line);
        // "250-SIZE" has a dash as its fourth character, so more lines follow; "250 OK", or a line
        // too short to have a fourth character, ends the reply. Only that last line is kept.
        const bool last = line.size() < 4 || line[3] != '-';
        if (!last)
            continue;
        reply.code = 0;
        // A line that starts with no digit leaves the code at 0, which Send takes for a refusal
        // because it is not 2xx.
        for (std::size_t i = 0; i < 3 && i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])); ++i)
            reply.code = reply.code * 10 + (line[i] - '0');
        reply.text = std::move(line);
        m_lastReply = reply.text;
        return reply;
    }
}

CSmtpClient::Reply CSmtpClient::Command(const std::string& line)
{
    m_log.Sent(line);
    m_connection.Send(line + "\r\n");
    return ReadReply();
}

void CSmtpClient::SendData(std::string_view message)
{
    // A line that starts with a dot gets one more, so that no line of the message ends it early.
    std::string stuffed;
    stuffed.reserve(message.size() + message.size() / 64 + 8);
    std::size_t start = 0;
    if (!message.empty() && message.front() == '.')
        stuffed += '.';
    // For "a\r\n.b" the match is at 2: "a\r\n" is copied, a dot is added and start moves to 3, so
    // the original dot follows with the rest and the line reads "..b".
    for (std::size_t i = message.find("\n."); i != std::string_view::npos; i = message.find("\n.", start)) {
        stuffed.append(message.substr(start, i + 1 - start));
        stuffed += '.';
        start = i + 1;
    }
    stuffed.append(message.substr(start));
    // The closing dot counts only at the start of a line, so the text before it must end with
    // CRLF.
    if (!stuffed.ends_with("\r\n"))
        stuffed += "\r\n";
    stuffed += ".\r\n";
    m_connection.Send(stuffed);
}

void CSmtpClient::Reset()
{
    try {
        if (Command("RSET").code / 100 == 2)
            return;
    } catch (const CConnectionLost&) {
    }
    // Reached when RSET is refused or the connection breaks; the next Send then makes a new
    // connection.
    m_connection.Close();
}

void CSmtpClient::Fail(CSmtpError::Stage stage, const Reply& reply)
{
    throw CSmtpError(stage, reply.code, reply.text);
}

SmtpResult CSmtpClient::Send(const std::string& from, const std::string& to, std::string_view message)
{
    if (m_server.url.empty())
        throw CSmtpError(CSmtpError::CONNECT, 0, "no server");
    for (int attempt = 0;; ++attempt) {
        const bool reused = m_connection.IsOpen();
        if (!reused)
            Connect();
        // The stage moves on with the commands, so that the catch below knows how far the
        // transaction came. Only a break during MAIL is tried again: the server has no recipient
        // and no message yet, so nothing can be delivered twice.
        CSmtpError::Stage stage = CSmtpError::SENDER;
        try {
            Reply reply = Command("MAIL FROM:<" + from + ">");
            if (reply.code / 100 == 2) {
                stage = CSmtpError::RECIPIENT;
                reply = Command("RCPT TO:<" + to + ">");
            }
            if (reply.code / 100 != 2) {
                // The test of m_login limits this to one reconnect: a server that still demands a
                // login afterwards has its refusal reported.
                if (AsksForLogin(reply.code, reply.text) && !m_login && !m_user.empty()) {
                    m_login = true;
                    m_connection.Close();
                    continue;
                }
                Reset();
                if (stage == CSmtpError::RECIPIENT && IsRecipientRefusal(reply.code, reply.text))
                    return SmtpResult::RECIPIENT_REFUSED;
                if (stage == CSmtpError::RECIPIENT && IsRecipientDeferral(reply.code, reply.text)) {
                    // The answer to RSET may have replaced the refusal in m_lastReply, so it is
                    // put back for LastReply.
                    m_lastReply = reply.text;
                    return SmtpResult::RECIPIENT_DEFERRED;
                }
                Fail(stage, reply);
            }
            stage = CSmtpError::DATA;
            reply = Command("DATA");
            if (reply.code != 354) {
                Reset();
                Fail(stage, reply);
            }
            SendData(message);
            reply = ReadReply();
            // No RSET is sent here, because the transaction ended with the message whatever the
            // reply.
            if (reply.code / 100 != 2)
                Fail(stage, reply);
            return SmtpResult::SENT;
        } catch (const CConnectionLost& lost) {
            // A server may close a connection that waited long between two messages: one fresh try.
            if (reused && attempt == 0 && stage == CSmtpError::SENDER)
                continue;
            throw CSmtpError(stage, 0, lost.what(), true);
        }
    }
}
