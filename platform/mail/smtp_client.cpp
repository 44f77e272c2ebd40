#include "platform/mail/smtp_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <regex>

struct CSmtpClient::Transfer
{
    CSessionLog* log = nullptr;
    std::string_view data;
    std::size_t offset = 0;
    // The command last sent, and the first refusal with the command it answered.
    std::string lastVerb;
    std::string failedVerb;
    int failedCode = 0;
    std::string failedReply;
    bool greeted = false;
};

namespace {

constexpr std::string_view SMTP_VERBS[] = {"EHLO", "HELO", "STARTTLS", "AUTH", "MAIL",
                                           "RCPT", "DATA", "QUIT",     "RSET", "NOOP"};

CURL* Handle(void* curl)
{
    return static_cast<CURL*>(curl);
}

std::string Lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

bool Mentions(std::string_view reply, std::initializer_list<const char*> words)
{
    const std::string lower = Lower(reply);
    for (const char* word : words)
        if (lower.find(word) != std::string::npos)
            return true;
    return false;
}

// The reply demands a login before mail is taken.
bool AsksForLogin(int code, std::string_view reply)
{
    return code == 530 ||
           (code / 100 == 5 && reply.find("5.7.0") != std::string_view::npos && Mentions(reply, {"auth"}));
}

size_t OnRead(char* buffer, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<CSmtpClient::Transfer*>(user);
    const size_t n = std::min(size * count, transfer->data.size() - transfer->offset);
    std::memcpy(buffer, transfer->data.data() + transfer->offset, n);
    transfer->offset += n;
    return n;
}

int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    auto* transfer = static_cast<CSmtpClient::Transfer*>(user);
    const std::string_view text(data, size);
    if (type == CURLINFO_HEADER_OUT) {
        transfer->log->Sent(text);
        std::string verb;
        for (char c : text) {
            if (!std::isalpha(static_cast<unsigned char>(c)))
                break;
            verb += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        // Lines of a login exchange are credentials, not commands: they belong to the AUTH before them.
        if (std::find(std::begin(SMTP_VERBS), std::end(SMTP_VERBS), verb) != std::end(SMTP_VERBS))
            transfer->lastVerb = verb;
    } else if (type == CURLINFO_HEADER_IN) {
        transfer->log->Received(text);
        transfer->greeted = true;
        int code = 0;
        for (std::size_t i = 0; i < 3 && i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
            code = code * 10 + (text[i] - '0');
        if (code >= 400 && transfer->failedCode == 0) {
            transfer->failedCode = code;
            transfer->failedVerb = transfer->lastVerb;
            transfer->failedReply = std::string(text);
            while (!transfer->failedReply.empty() &&
                   (transfer->failedReply.back() == '\n' || transfer->failedReply.back() == '\r'))
                transfer->failedReply.pop_back();
        }
    }
    return 0;
}

CSmtpError::Stage StageOf(const std::string& verb)
{
    if (verb.empty() || verb == "EHLO" || verb == "HELO" || verb == "STARTTLS")
        return CSmtpError::GREETING;
    if (verb == "AUTH")
        return CSmtpError::LOGIN;
    if (verb == "MAIL")
        return CSmtpError::SENDER;
    if (verb == "RCPT")
        return CSmtpError::RECIPIENT;
    if (verb == "DATA")
        return CSmtpError::DATA;
    if (verb == "QUIT")
        return CSmtpError::CLOSING;
    return CSmtpError::OTHER;
}

} // namespace

bool IsRecipientRefusal(int code, std::string_view reply)
{
    if (code < 500 || code == 530)
        return false;
    static const std::regex ENHANCED(R"(\b5\.(\d{1,3})\.\d{1,3}\b)");
    std::match_results<std::string_view::const_iterator> match;
    if (std::regex_search(reply.begin(), reply.end(), match, ENHANCED))
        return match[1] == "1";
    if (Mentions(reply, {"relay", "auth", "denied", "access", "policy", "blocked", "spam", "login", "tls", "encrypt",
                         "quota", "full"}))
        return false;
    if (code == 550 || code == 551 || code == 553 || code == 501)
        return true;
    return Mentions(reply, {"unknown", "no such", "invalid", "malformed", "not exist", "unrouteable"});
}

bool IsSafeSmtpAddress(std::string_view address)
{
    if (address.empty())
        return false;
    for (const char c : address) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F || c == '<' || c == '>')
            return false;
    }
    return true;
}

CSmtpClient::CSmtpClient(MailServer server, std::string user, std::string password, const std::string& logPath)
    : m_server(std::move(server)), m_user(std::move(user)), m_password(std::move(password)),
      m_log(logPath, MailProtocol::SMTP), m_transfer(std::make_unique<Transfer>())
{
    m_transfer->log = &m_log;
}

CSmtpClient::~CSmtpClient()
{
    // Cleaning up says QUIT on the open connection; a failure there has no one left to tell.
    if (m_curl)
        curl_easy_cleanup(Handle(m_curl));
}

void CSmtpClient::Configure()
{
    if (m_curl)
        curl_easy_cleanup(Handle(m_curl));
    CURL* curl = curl_easy_init();
    if (!curl)
        throw CSmtpError(CSmtpError::CONNECT, 0, "curl_easy_init failed");
    m_curl = curl;
    m_transfer->greeted = false;
    const long timeout = static_cast<long>(MailServerTimeout().count());
    curl_easy_setopt(curl, CURLOPT_URL, m_server.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, OnRead);
    curl_easy_setopt(curl, CURLOPT_READDATA, m_transfer.get());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeout);
    // No transfer may stall: less than one byte a second for the whole limit ends it.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, std::max(1L, timeout / 1000));
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, std::max(1L, timeout / 1000));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TCP_NODELAY, 1L);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, OnDebug);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, m_transfer.get());
    if (const std::string certificates = MailCertificateFile(); !certificates.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, certificates.c_str());
    if (m_login) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, m_user.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, m_password.c_str());
        // A login goes over TLS only: TRY would send the password in the clear to a server without STARTTLS.
        curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(m_server.loopback ? CURLUSESSL_TRY : CURLUSESSL_ALL));
    } else {
        curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
    }
}

SmtpResult CSmtpClient::Send(const std::string& from, const std::string& to, std::string_view message)
{
    if (m_server.url.empty())
        throw CSmtpError(CSmtpError::CONNECT, 0, "no server");
    for (int attempt = 0;; ++attempt) {
        if (!m_curl)
            Configure();
        CURL* curl = Handle(m_curl);
        const std::string sender = "<" + from + ">";
        const std::string recipient = "<" + to + ">";
        curl_slist* recipients = curl_slist_append(nullptr, recipient.c_str());
        curl_easy_setopt(curl, CURLOPT_MAIL_FROM, sender.c_str());
        curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
        curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.size()));
        Transfer& transfer = *m_transfer;
        transfer.data = message;
        transfer.offset = 0;
        transfer.failedVerb.clear();
        transfer.failedCode = 0;
        transfer.failedReply.clear();
        const CURLcode result = curl_easy_perform(curl);
        curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, nullptr);
        curl_slist_free_all(recipients);
        if (result == CURLE_OK)
            return SmtpResult::SENT;

        const int code = transfer.failedCode;
        if (code != 0 && !m_login && attempt == 0 && AsksForLogin(code, transfer.failedReply) && !m_user.empty()) {
            m_login = true;
            curl_easy_cleanup(curl);
            m_curl = nullptr;
            continue;
        }
        if (code != 0 && transfer.failedVerb == "RCPT" && IsRecipientRefusal(code, transfer.failedReply))
            return SmtpResult::RECIPIENT_REFUSED;

        const std::string detail = code != 0 ? transfer.failedReply : std::string(curl_easy_strerror(result));
        CSmtpError::Stage stage = CSmtpError::OTHER;
        if (code != 0)
            stage = StageOf(transfer.failedVerb);
        else if (result == CURLE_LOGIN_DENIED)
            stage = CSmtpError::LOGIN;
        else if (!transfer.greeted || result == CURLE_COULDNT_CONNECT || result == CURLE_COULDNT_RESOLVE_HOST ||
                 result == CURLE_PEER_FAILED_VERIFICATION || result == CURLE_SSL_CONNECT_ERROR ||
                 result == CURLE_USE_SSL_FAILED)
            stage = CSmtpError::CONNECT;
        // The connection may be half-way through a command; the next message starts on a fresh one.
        curl_easy_cleanup(curl);
        m_curl = nullptr;
        transfer.greeted = false;
        throw CSmtpError(stage, code, detail);
    }
}
