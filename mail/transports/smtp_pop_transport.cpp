#include "mail/transports/smtp_pop_transport.h"

#include "foundation/email_address.h"
#include "foundation/errors.h"
#include "mail/local_mail_face.h"
#include "platform/core/format.h"
#include "platform/core/temp_folder.h"
#include "platform/mail/mime_compose.h"
#include "platform/mail/mime_decode.h"
#include "platform/mail/pop3_client.h"
#include "platform/mail/session_log.h"
#include "platform/mail/smtp_client.h"

#include <functional>
#include <regex>

const MailResultRow POP_CONNECT_RESULTS[7] = {
    {1, "Error connecting to host"},
    {2, "Bad user name"},
    {4, "Bad user name or password"},
    {6, "Already connected to a mail server"},
    {128, "Could not create thread"},
    {1024, "No authorization mode"},
    {0, nullptr},
};

const MailResultRow POP_HEADER_RESULTS[9] = {
    {3, "Error parsing message"},     {5, "In progress"},     {7, "Cancelled"},
    {8, "Connection lost"},           {9, "Exception"},       {16, "Not connected"},
    {128, "Could not create thread"}, {512, "Out of memory"}, {0, nullptr},
};

const MailResultRow POP_MESSAGE_RESULTS[11] = {
    {3, "Error parsing message"},
    {5, "In progress"},
    {7, "Cancelled"},
    {8, "Connection lost"},
    {9, "Exception"},
    {16, "Not connected"},
    {18, "Invalid session"},
    {21, "Message deleted"},
    {128, "Could not create thread"},
    {512, "Out of memory"},
    {0, nullptr},
};

const MailResultRow POP_DELETE_RESULTS[4] = {
    {8, "Connection lost"},
    {18, "Invalid Session"},
    {64, "An unexpected error has occurred"},
    {0, nullptr},
};

const MailResultRow ATTACHMENT_RESULTS[3] = {
    {1, "Failure opening file"},
    {2, "Failure reading file"},
    {0, nullptr},
};

const MailResultRow SMTP_SEND_RESULTS[16] = {
    {1, "An unknown error has occured"},
    {2, "An error has resulted because there was no message specified"},
    {3, "The process has run out of memory"},
    {4, "An error has occured due to a problem with the message body or attachments"},
    {5, "There was a problem initiating the conversation with the mail server. Ensure the setting of the Domain "
        "property is correct"},
    {6, "There was an error terminating the conversation with the SMTP mail server"},
    {7, "The from address was not formatted correctly or was rejected by the SMTP mail server. Some SMTP mail "
        "servers will only accept mail from particular addresses or domains. SMTP mail servers may also reject a "
        "from address if the server can not successfully do a reverse lookup on the from address"},
    {8, "An error was reported in response to a recipient address. The SMTP server may refuse to handle mail for "
        "unknown recipients"},
    {9, "There was an error connecting to the SMTP mail server"},
    {10, "There was an error opening a file. If you have specified file attachments, ensure that they exist and "
         "the you have access to them"},
    {11, "There was an error reading a file. If you have specified file attachments, ensure that they exist and "
         "the you have access to them"},
    {12, "There was an error writing to a file. Ensure that you have sufficient disk space"},
    {15, "No mail server specified"},
    {16, "The connection with the SMTP mail server was lost"},
    {0, nullptr},
};

namespace {

// Result codes of the tables above.
constexpr long POP_CONNECT_FAILED = 1;
constexpr long POP_BAD_USER = 2;
constexpr long POP_BAD_LOGIN = 4;
constexpr long POP_LOST = 8;
constexpr long POP_EXCEPTION = 9;
constexpr long POP_MESSAGE_DELETED = 21;
constexpr long POP_DELETE_FAILED = 64;
constexpr long ATTACHMENT_OPEN_FAILED = 1;
constexpr long SMTP_UNKNOWN = 1;
constexpr long SMTP_BODY = 4;
constexpr long SMTP_INITIATING = 5;
constexpr long SMTP_TERMINATING = 6;
constexpr long SMTP_FROM = 7;
constexpr long SMTP_RECIPIENT = 8;
constexpr long SMTP_CONNECTING = 9;
constexpr long SMTP_NO_SERVER = 15;
constexpr long SMTP_LOST = 16;

// This many recipients in a row put off for the same reason end the mailing as a fault of the server.
constexpr int DEFERRALS_FOR_SESSION_FAULT = 3;

// A POP server closes an idle session after some minutes (ten at the least by the standard).
constexpr std::chrono::seconds POP_KEEP_ALIVE{60};

long SmtpCode(const CSmtpError& error)
{
    if (error.m_connectionLost)
        return SMTP_LOST;
    switch (error.m_stage) {
    case CSmtpError::CONNECT:
        return SMTP_CONNECTING;
    case CSmtpError::GREETING:
    case CSmtpError::LOGIN:
        return SMTP_INITIATING;
    case CSmtpError::SENDER:
        return SMTP_FROM;
    case CSmtpError::RECIPIENT:
        return SMTP_RECIPIENT;
    case CSmtpError::DATA:
        return SMTP_BODY;
    case CSmtpError::CLOSING:
        return SMTP_TERMINATING;
    case CSmtpError::OTHER:
        break;
    }
    return SMTP_UNKNOWN;
}

// The reply code with its enhanced code ("451 4.7.1"), or the whole reply when it has none: what makes two
// refusals the same whatever address they name.
std::string DeferralReason(const std::string& reply)
{
    static const std::regex ENHANCED(R"(^(\d{3})[ -]+(\d\.\d{1,3}\.\d{1,3})\b)");
    std::smatch match;
    if (std::regex_search(reply, match, ENHANCED))
        return match[1].str() + " " + match[2].str();
    return reply;
}

bool HasLineBreak(const std::string& text)
{
    return text.find_first_of("\r\n") != std::string::npos;
}

// An id for a message whose server keeps no UIDL: its Message-ID, or else a digest of its bytes.
std::string FallbackId(const std::string& messageId, const std::string& bytes)
{
    if (!messageId.empty())
        return messageId;
    return Sprintf("%016lx", static_cast<unsigned long>(std::hash<std::string>{}(bytes)));
}

} // namespace

CMailService_SMTPPOP::CMailService_SMTPPOP() = default;

CMailService_SMTPPOP::~CMailService_SMTPPOP()
{
    try {
        CMailService_SMTPPOP::LogOff();
    } catch (...) {
        // A failure while logging off has no one left to tell.
    }
}

unsigned CMailService_SMTPPOP::GetUsedSettings(const CMailSettings*) const
{
    return MAILSET_NAME_AND_ADDRESS | MAILSET_POP_SERVER | MAILSET_POP_ACCOUNT | MAILSET_POP_PASSWORD |
           MAILSET_SMTP_SERVER;
}

std::string CMailService_SMTPPOP::GetName() const
{
    return "SMTP/POP";
}

void CMailService_SMTPPOP::GetProfiles(std::vector<std::string>& profiles)
{
    profiles.clear();
}

void CMailService_SMTPPOP::GetAddressBook(std::vector<std::string>& addresses)
{
    CMailService::GetAddressBook(addresses);
    ThrowKSException("Not supported by this mail service '" + GetName() + "'");
}

void CMailService_SMTPPOP::CheckResult(long code, const char* activity, std::span<const MailResultRow> results)
{
    if (code == 0)
        return;
    std::string text = Sprintf("Undetermined Error %ld", code);
    for (const MailResultRow& row : results)
        if (row.text && row.code == code)
            text = row.text;
    ThrowKSException("Error: " + text + " while " + activity);
}

void CMailService_SMTPPOP::LogOn(QWidget* parent, CMailSettings& settings, bool showLogonUI, bool downloadNewMail,
                                 int readFlags)
{
    CMailService::LogOn(parent, settings, showLogonUI, downloadNewMail, readFlags);
    m_pop.reset();
    m_smtp.reset();
    m_entries.clear();
    m_current = -1;
    m_deletionsPending = false;
    m_deferralsInRow = 0;
    m_deferralReason.clear();

    const std::string& folder = PrivateTempFolder();
    m_smtp = std::make_unique<CSmtpClient>(ParseMailServer(m_settings.m_smtpServer, MailProtocol::SMTP),
                                           m_settings.m_popAccount, m_settings.m_popPassword, folder + "SMTP.txt");
    m_popLog = std::make_unique<CSessionLog>(folder + "POP.txt", MailProtocol::POP3);

    const MailServer popServer = ParseMailServer(m_settings.m_popServer, MailProtocol::POP3);
    auto pop = std::make_unique<CPop3Client>();
    long code = 0;
    if (popServer.url.empty()) {
        code = POP_CONNECT_FAILED;
    } else if (m_settings.m_popAccount.empty() || HasLineBreak(m_settings.m_popAccount)) {
        code = POP_BAD_USER;
    } else {
        try {
            pop->Connect(popServer, m_settings.m_popAccount, m_settings.m_popPassword, m_popLog.get());
        } catch (const CPop3Error& error) {
            if (error.m_kind == CPop3Error::NO_TLS)
                ThrowKSException("Error: The POP server " + popServer.host +
                                 " offers no TLS, and the password is sent to another machine only over TLS (a "
                                 "pop3s:// address asks for TLS from the start) while connecting pop session");
            code = error.m_kind == CPop3Error::LOGIN ? POP_BAD_LOGIN : POP_CONNECT_FAILED;
        }
    }
    CheckResult(code, "connecting pop session", POP_CONNECT_RESULTS);

    try {
        m_entries = pop->List();
    } catch (const CPop3Error& error) {
        code = error.m_kind == CPop3Error::LOST ? POP_LOST : POP_EXCEPTION;
    }
    CheckResult(code, "downloading message headers", POP_HEADER_RESULTS);
    m_pop = std::move(pop);
    m_lastPopUse = std::chrono::steady_clock::now();
    m_availableCount = static_cast<int>(m_entries.size());
}

bool CMailService_SMTPPOP::ReceiveMessage(CMailMessage& message, bool withAttachments)
{
    CMailService::ReceiveMessage(message, withAttachments);
    if (m_availableCount < m_receivedCount || !m_pop)
        return false;
    m_current = -1;
    const int index = m_receivedCount - 1;
    const Pop3Entry& entry = m_entries[index];
    std::string bytes;
    long code = 0;
    try {
        // The next message is asked for at once, so the server sends it while this one is read.
        const int next = index + 1 < static_cast<int>(m_entries.size()) ? m_entries[index + 1].number : 0;
        bytes = m_pop->Retrieve(entry.number, next);
    } catch (const CPop3Error& error) {
        code = error.m_kind == CPop3Error::REFUSED ? POP_MESSAGE_DELETED : POP_LOST;
    }
    m_lastPopUse = std::chrono::steady_clock::now();
    m_current = index;
    if (code == POP_MESSAGE_DELETED) {
        // The server keeps this message from us; the session goes on with the next one.
        message.m_messageId = !entry.uidl.empty() ? entry.uidl : std::to_string(entry.number);
        try {
            CheckResult(code, "downloading message", POP_MESSAGE_RESULTS);
        } catch (const CKSException& refused) {
            message.m_unreadable = refused.m_message;
        }
        return true;
    }
    CheckResult(code, "downloading message", POP_MESSAGE_RESULTS);

    DecodedMail mail = DecodeMime(bytes, withAttachments);
    message.m_sender = SenderAddress(mail);
    message.m_body = mail.body;
    // Of the attachments only forwarded and attached messages are read: their text can be the reply.
    std::erase_if(mail.attachments, [](const ReceivedAttachment& attachment) { return !attachment.message; });
    try {
        AddReceivedAttachments(message, mail.attachments);
    } catch (const CMailSystemError& error) {
        // This message's failure: it stays on the server and the session goes on with the next one.
        message.m_unreadable = LocalMailErrorText(*this, error);
    }
    message.m_displayName = mail.fromName;
    message.m_subject = mail.subject;
    message.m_autoSubmitted = mail.autoSubmitted;
    message.m_messageId = !entry.uidl.empty() ? entry.uidl : FallbackId(mail.messageId, bytes);
    return true;
}

void CMailService_SMTPPOP::ReleaseMessage(int disposition)
{
    CMailService::ReleaseMessage(disposition);
    if (m_current < 0)
        return;
    const int number = m_entries[m_current].number;
    m_current = -1;
    if (disposition != RELEASE_DELETE || !m_pop)
        return;
    long code = 0;
    bool downloading = false;
    std::string refusal;
    try {
        m_pop->Delete(number);
        m_deletionsPending = true;
    } catch (const CPop3Error& error) {
        code = error.m_kind == CPop3Error::LOST ? POP_LOST : POP_DELETE_FAILED;
        // The next message is asked for ahead, and its download may break while this one is being deleted.
        downloading = error.m_inDownload;
        if (error.m_kind == CPop3Error::REFUSED && !downloading)
            refusal = error.what();
    }
    m_lastPopUse = std::chrono::steady_clock::now();
    if (downloading)
        CheckResult(code, "downloading message", POP_MESSAGE_RESULTS);
    // The server said no to this message alone and the session goes on.
    if (!refusal.empty())
        throw CMessageKept(refusal);
    CheckResult(code, "deleting message from server", POP_DELETE_RESULTS);
}

void CMailService_SMTPPOP::KeepPopAlive()
{
    if (!m_pop || !m_pop->IsConnected())
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastPopUse < POP_KEEP_ALIVE)
        return;
    m_lastPopUse = now;
    try {
        m_pop->Noop();
    } catch (const CPop3Error&) {
        // The loss shows when the deletions are committed at log-off.
    }
}

bool CMailService_SMTPPOP::SendMessage(CMailMessage& message, bool interactive)
{
    CMailService::SendMessage(message, interactive);
    KeepPopAlive();

    // An address with a line break could add commands or headers: it is this message's failure.
    const std::string recipient = ExtractEmailAddress(message.m_recipient);
    if (recipient.empty() || HasLineBreak(message.m_recipient) || !IsSafeSmtpAddress(recipient) ||
        recipient.front() == '-') {
        message.m_errorCode = MAIL_UNKNOWN_RECIPIENT;
        return false;
    }
    if (!m_smtp)
        CheckResult(SMTP_NO_SERVER, "sending", SMTP_SEND_RESULTS);
    const std::string& from = m_settings.m_address;
    if (!IsSafeSmtpAddress(from))
        CheckResult(SMTP_FROM, "sending", SMTP_SEND_RESULTS);

    OutgoingMail mail;
    mail.fromAddress = from;
    mail.toAddress = recipient;
    mail.toName = message.m_displayName;
    mail.subject = message.m_subject;
    mail.body = message.m_body;
    mail.autoSubmitted = message.m_autoSubmittedAs;
    for (int i = 0; CMailAttachment* attachment = message.GetAttachment(i); ++i)
        mail.attachments.push_back({attachment->m_fileName, attachment->m_path});
    const ComposedMail composed = ComposeMime(mail);
    if (composed.unreadableAttachment >= 0)
        CheckResult(ATTACHMENT_OPEN_FAILED, "adding attachment", ATTACHMENT_RESULTS);

    long code = 0;
    try {
        const SmtpResult result = m_smtp->Send(from, recipient, composed.bytes);
        if (result == SmtpResult::RECIPIENT_REFUSED) {
            message.m_errorCode = MAIL_UNKNOWN_RECIPIENT;
            return false;
        }
        if (result == SmtpResult::RECIPIENT_DEFERRED) {
            const std::string& reply = m_smtp->LastReply();
            const std::string reason = DeferralReason(reply);
            m_deferralsInRow = reason == m_deferralReason ? m_deferralsInRow + 1 : 1;
            m_deferralReason = reason;
            if (m_deferralsInRow >= DEFERRALS_FOR_SESSION_FAULT)
                ThrowKSException(Sprintf("Error: The SMTP mail server refused %d recipients in a row for now ('%s') "
                                         "while sending",
                                         m_deferralsInRow, reply));
            message.m_errorCode = MAIL_FAILURE;
            message.m_deferred = reply;
            return false;
        }
        m_deferralsInRow = 0;
        m_deferralReason.clear();
    } catch (const CSmtpError& error) {
        code = error.m_responseCode == 0 && error.m_stage == CSmtpError::CONNECT &&
                       ParseMailServer(m_settings.m_smtpServer, MailProtocol::SMTP).url.empty()
                   ? SMTP_NO_SERVER
                   : SmtpCode(error);
    }
    CheckResult(code, "sending", SMTP_SEND_RESULTS);
    return true;
}

void CMailService_SMTPPOP::LogOff()
{
    CMailService::LogOff();
    m_smtp.reset();
    m_entries.clear();
    m_current = -1;
    std::unique_ptr<CPop3Client> pop = std::move(m_pop);
    const bool committing = m_deletionsPending;
    m_deletionsPending = false;
    long code = 0;
    if (pop) {
        try {
            pop->Quit();
        } catch (const CPop3Error&) {
            // Marked messages stay on the server when QUIT fails; that matters only when some were marked.
            code = committing ? POP_LOST : 0;
        }
    }
    m_popLog.reset();
    CheckResult(code, "deleting message from server", POP_DELETE_RESULTS);
}
