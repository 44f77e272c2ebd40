#include "mail/transports/simple_mapi_transport.h"

#include "foundation/email_address.h"
#include "foundation/errors.h"
#include "mail/local_mail_face.h"
#include "platform/core/ascii_case.h"
#include "platform/core/format.h"

namespace {

// Simple MAPI's result codes, as the table of the mail service numbers them.
constexpr unsigned long MAPI_USER_ABORT = 1;
constexpr unsigned long MAPI_FAILURE = 2;
constexpr unsigned long MAPI_LOGIN_FAILURE = 3;
constexpr unsigned long MAPI_ATTACHMENT_NOT_FOUND = 11;
constexpr unsigned long MAPI_ATTACHMENT_WRITE_FAILURE = 13;
constexpr unsigned long MAPI_UNKNOWN_RECIPIENT = 14;
constexpr unsigned long MAPI_INVALID_MESSAGE = 17;
constexpr unsigned long MAPI_INVALID_SESSION = 19;
constexpr unsigned long MAPI_AMBIGUOUS_RECIPIENT = 21;

unsigned long MapiCodeOf(const CMailSystemError& error)
{
    switch (error.m_kind) {
    case CMailSystemError::LOGON:
        return MAPI_LOGIN_FAILURE;
    case CMailSystemError::NOT_FOUND:
        return MAPI_INVALID_MESSAGE;
    case CMailSystemError::ATTACHMENT:
        return MAPI_ATTACHMENT_NOT_FOUND;
    case CMailSystemError::SEND:
    case CMailSystemError::STORE:
        break;
    }
    return MAPI_FAILURE;
}

} // namespace

CMailService_MAPI32::CMailService_MAPI32()
{
    SetActivity("Creating Mapi Object");
}

CMailService_MAPI32::~CMailService_MAPI32()
{
    try {
        CMailService_MAPI32::LogOff();
    } catch (...) {
        // A failure while logging off has no one left to tell.
    }
}

std::string CMailService_MAPI32::GetName() const
{
    return "Simple Mapi32";
}

std::string CMailService_MAPI32::MapiResultText(unsigned long code, const char* extra) const
{
    return Sprintf("Mail service '%s' error code '%08lx' meaning '%s'. %s", GetName(), code,
                   GetMapiErrorText(static_cast<int>(code)), extra ? extra : "") +
           ActivitySuffix();
}

void CMailService_MAPI32::CheckMapiResult(unsigned long code, const char* extra)
{
    if (code == 0)
        return;
    if (code == MAPI_USER_ABORT)
        throw CMailCancelled(MapiResultText(code, extra), static_cast<std::int32_t>(code));
    ThrowKSException(MapiResultText(code, extra));
}

void CMailService_MAPI32::LogOn(QWidget* parent, CMailSettings& settings, bool showLogonUI, bool downloadNewMail,
                                int readFlags)
{
    CMailService::LogOn(parent, settings, showLogonUI, downloadNewMail, readFlags);
    m_currentId.clear();
    m_advanced = false;
    m_position = -1;
    m_walk.clear();
    m_session.reset();
    unsigned long code = 0;
    try {
        bool cancelled = false;
        const auto profile = FindLogonProfile(parent, m_settings.m_profile, showLogonUI, cancelled);
        if (!profile) {
            code = cancelled ? MAPI_USER_ABORT : MAPI_LOGIN_FAILURE;
        } else {
            OpenedMailbox opened = OpenInbox(*profile, downloadNewMail, readFlags);
            m_walk = std::move(opened.messages);
            m_session = std::move(opened.session);
        }
    } catch (const CMailSystemError& error) {
        code = MapiCodeOf(error);
    }
    CheckMapiResult(code);
}

void CMailService_MAPI32::LogOff()
{
    CMailService::LogOff();
    m_session.reset();
    m_walk.clear();
}

bool CMailService_MAPI32::FindNextMessage()
{
    if (m_advanced) {
        m_advanced = false;
        return true;
    }
    if (!m_session)
        CheckMapiResult(MAPI_INVALID_SESSION);
    if (m_position + 1 >= static_cast<std::ptrdiff_t>(m_walk.size()))
        return false;
    m_currentId = m_walk[++m_position];
    return true;
}

bool CMailService_MAPI32::ReceiveMessage(CMailMessage& message, bool withAttachments)
{
    CMailService::ReceiveMessage(message, withAttachments);
    if (!FindNextMessage())
        return false;
    message.m_messageId = m_currentId;
    CLocalMailbox::Message read;
    try {
        // Read as it is: the message stays unread until it is released as handled, so that one left in the
        // mailbox is read again by a later run.
        read = m_session->Read(m_currentId, withAttachments);
    } catch (const CMailSystemError& error) {
        // This message's failure: the walk goes on behind it.
        message.m_unreadable = MapiResultText(MapiCodeOf(error), (error.m_source + ": " + error.m_description).c_str());
        return true;
    }

    const DecodedMail& mail = read.mail;
    message.m_body = mail.body;
    message.m_sender = SenderAddress(mail);
    message.m_displayName = mail.fromName;
    if (message.m_sender.empty() && message.m_displayName.find('@') != std::string::npos)
        message.m_sender = ExtractEmailAddress(message.m_displayName);
    message.m_recipient.clear();
    message.m_subject = mail.subject;
    message.m_messageId = m_currentId;
    message.m_messageType = "IPM.Note";
    message.m_unread = read.unread ? 1 : 0;
    message.m_sent = 1;
    message.m_receiptRequested = mail.receiptRequested ? 1 : 0;
    message.m_autoSubmitted = mail.autoSubmitted;
    message.m_sender = LowerAscii(message.m_sender);
    try {
        if (withAttachments)
            AddReceivedAttachments(message, mail.attachments);
    } catch (const CMailSystemError& error) {
        message.m_unreadable = MapiResultText(MAPI_ATTACHMENT_WRITE_FAILURE, error.m_description.c_str());
    }
    return true;
}

void CMailService_MAPI32::ReleaseMessage(int disposition)
{
    CMailService::ReleaseMessage(disposition);
    if (disposition != RELEASE_DELETE || !m_session || m_currentId.empty())
        return;
    const std::string deleted = m_currentId;
    // Stepping before deleting keeps the walk valid: the next receive takes the message that followed.
    m_advanced = FindNextMessage();
    unsigned long code = 0;
    try {
        m_session->Delete(deleted);
    } catch (const CMailSystemError& error) {
        code = MapiCodeOf(error);
    }
    CheckMapiResult(code);
}

bool CMailService_MAPI32::SendMessage(CMailMessage& message, bool interactive)
{
    CMailService::SendMessage(message, interactive);
    if (!m_session)
        CheckMapiResult(MAPI_INVALID_SESSION, "Sending message.");
    message.m_recipient = LowerAscii(message.m_recipient);
    const std::string& recipient = message.m_recipient;
    AddressEntry resolved;
    if (!recipient.empty() && !HasAddressTypePrefix(recipient)) {
        switch (m_session->Resolve(recipient, resolved)) {
        case CLocalMailbox::Resolution::RESOLVED:
            break;
        case CLocalMailbox::Resolution::AMBIGUOUS:
            message.m_errorCode = MAPI_AMBIGUOUS_RECIPIENT;
            return false;
        case CLocalMailbox::Resolution::UNKNOWN:
            message.m_errorCode = MAPI_UNKNOWN_RECIPIENT;
            return false;
        }
    } else if (!recipient.empty()) {
        // A typed address goes as written: the part behind its type.
        if (m_session->Resolve(recipient, resolved) != CLocalMailbox::Resolution::RESOLVED) {
            message.m_errorCode = MAPI_UNKNOWN_RECIPIENT;
            return false;
        }
    } else if (!interactive) {
        message.m_errorCode = MAPI_UNKNOWN_RECIPIENT;
        return false;
    }

    OutgoingMail mail = MakeOutgoing(message, m_settings.m_address, resolved.address, resolved.name);
    if (interactive) {
        if (!ConfirmInteractiveSend(m_parent, mail))
            CheckMapiResult(MAPI_USER_ABORT, "Sending message.");
        AddressEntry chosen;
        if (m_session->Resolve(mail.toAddress, chosen) != CLocalMailbox::Resolution::RESOLVED)
            CheckMapiResult(MAPI_UNKNOWN_RECIPIENT, "Sending message.");
        mail.toAddress = chosen.address;
        mail.toName = chosen.name;
    }
    unsigned long code = 0;
    try {
        m_session->Send(mail);
    } catch (const CMailSystemError& error) {
        code = MapiCodeOf(error);
    }
    CheckMapiResult(code, "Sending message.");
    return message.m_errorCode == 0;
}

void CMailService_MAPI32::GetAddressBook(std::vector<std::string>& addresses)
{
    CMailService::GetAddressBook(addresses);
    if (!m_session)
        CheckMapiResult(MAPI_INVALID_SESSION);
    CMailDialogs* dialogs = GetMailDialogs();
    const auto chosen = dialogs ? dialogs->ChooseAddresses(m_parent, m_session->AddressBook()) : std::nullopt;
    if (!chosen)
        CheckMapiResult(MAPI_USER_ABORT);
    for (const AddressEntry& entry : *chosen)
        addresses.push_back(entry.address);
}
