/*
 * Walks the inbox of a local mailbox session and sends through that same session. LogOn takes a
 * list of message ids; each ReceiveMessage reads the next one and remembers its id, and
 * ReleaseMessage applies its disposition to that id. A message that cannot be read is still handed
 * over, with the reason in it, so that it does not end the walk. Without a session, receiving
 * reports the end, releasing does nothing, and sending or picking addresses throws.
 */
#include "mail/transports/active_messaging_transport.h"

#include "foundation/errors.h"
#include "mail/local_mail_face.h"

namespace {

// The address type of every address of the local mail system.
constexpr const char* ADDRESS_TYPE = "SMTP";

} // namespace

// Defined here because the unique_ptr member needs the full type of CLocalMailbox, which the
// header only declares.
CMailService_CDO::CMailService_CDO() = default;

CMailService_CDO::~CMailService_CDO()
{
    try {
        CMailService_CDO::LogOff();
    } catch (...) {
        // A failure while logging off has no one left to tell.
    }
}

std::string CMailService_CDO::GetName() const
{
    // Must equal this transport's name in TRANSPORTS: ListMailServices reports this text, and
    // CreateMailServiceByName looks it up there.
    return "Active Messaging";
}

void CMailService_CDO::LogOn(QWidget* parent, CMailSettings& settings, bool showLogonUI, bool downloadNewMail,
                             int readFlags)
{
    CMailService::LogOn(parent, settings, showLogonUI, downloadNewMail, readFlags);
    // The old session and walk go before the new logon is tried, so a logon that throws leaves no
    // session behind.
    m_session.reset();
    m_inbox.clear();
    m_next = 0;
    m_currentId.clear();
    OpenedMailbox opened = LogOnToInbox(*this, parent, m_settings.m_profile, showLogonUI, downloadNewMail, readFlags);
    m_inbox = std::move(opened.messages);
    m_session = std::move(opened.session);
    m_availableCount = static_cast<int>(m_inbox.size());
}

void CMailService_CDO::LogOff()
{
    CMailService::LogOff();
    m_session.reset();
    m_inbox.clear();
    m_currentId.clear();
}

bool CMailService_CDO::ReceiveMessage(CMailMessage& message, bool withAttachments)
{
    CMailService::ReceiveMessage(message, withAttachments);
    m_currentId.clear();
    if (!m_session || m_next >= m_inbox.size())
        return false;
    // The walk moves on before the read, so a message that fails is not tried again by the next
    // call.
    const std::string id = m_inbox[m_next++];
    m_currentId = id;
    message.m_messageId = id;
    try {
        const CLocalMailbox::Message read = m_session->Read(id, withAttachments);
        const DecodedMail& mail = read.mail;
        message.m_subject = mail.subject;
        message.m_body = mail.body;
        const std::string sender = SenderAddress(mail);
        // A mail without a sender gets an empty text rather than a bare "SMTP:".
        message.m_sender = sender.empty() ? "" : std::string(ADDRESS_TYPE) + ":" + sender;
        message.m_displayName = mail.fromName;
        message.m_receiptRequested = mail.receiptRequested ? 1 : 0;
        message.m_autoSubmitted = mail.autoSubmitted;
        message.m_unread = read.unread ? 1 : 0;
        if (withAttachments)
            AddReceivedAttachments(message, mail.attachments);
    } catch (const CMailSystemError& error) {
        // This message's failure: the walk goes on behind it.
        message.m_unreadable = LocalMailErrorText(*this, error);
    }
    return true;
}

void CMailService_CDO::ReleaseMessage(int disposition)
{
    CMailService::ReleaseMessage(disposition);
    if (m_currentId.empty() || !m_session)
        return;
    const std::string id = m_currentId;
    // Forgotten before the mailbox is touched, so a second release of the same message does
    // nothing, even when the first one failed.
    m_currentId.clear();
    try {
        if (disposition == RELEASE_MARK_READ || disposition == RELEASE_MARK_UNREAD) {
            const bool unread = disposition == RELEASE_MARK_UNREAD;
            // The flag is written only when it differs from the one wanted.
            if (m_session->IsUnread(id) != unread)
                m_session->SetUnread(id, unread);
        } else if (disposition == RELEASE_DELETE) {
            m_session->Delete(id);
        }
    } catch (const CMailSystemError& error) {
        ReportLocalMailError(*this, error);
    }
}

bool CMailService_CDO::SendMessage(CMailMessage& message, bool interactive)
{
    CMailService::SendMessage(message, interactive);
    if (!m_session) {
        message.m_errorCode = MAIL_FAILURE;
        ReportLocalMailError(*this, LOCAL_MAIL_FAILED, GetName(), "not logged on");
    }
    AddressEntry resolved;
    // An interactive send may start without a recipient; resolving is then skipped and the address
    // and name stay empty. In all other cases an address that does not resolve is this message's
    // failure and returns false.
    if (!(interactive && message.m_recipient.empty()) &&
        m_session->Resolve(message.m_recipient, resolved) != CLocalMailbox::Resolution::RESOLVED) {
        message.m_errorCode = MAIL_UNKNOWN_RECIPIENT;
        return false;
    }
    SendThroughMailbox(*this, *m_session, m_parent,
                       MakeOutgoing(message, m_settings.m_address, resolved.address, resolved.name), message,
                       interactive);
    return true;
}

void CMailService_CDO::GetAddressBook(std::vector<std::string>& addresses)
{
    CMailService::GetAddressBook(addresses);
    if (!m_session)
        ReportLocalMailError(*this, LOCAL_MAIL_FAILED, GetName(), "not logged on");
    CMailDialogs* dialogs = GetMailDialogs();
    // With no dialogs installed the choice is empty too, and so ends as cancelled.
    const auto chosen = dialogs ? dialogs->ChooseAddresses(m_parent, m_session->AddressBook()) : std::nullopt;
    if (!chosen)
        ReportLocalMailError(*this, LOCAL_MAIL_CANCELLED, "Address Book", "cancelled");
    // The entries are added last to first: choosing A and then B gives B, A.
    for (auto entry = chosen->rbegin(); entry != chosen->rend(); ++entry)
        addresses.push_back(entry->address);
}
