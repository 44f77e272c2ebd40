#include "mail/transports/mapi_controls_transport.h"

#include "foundation/errors.h"
#include "mail/local_mail_face.h"

CMailService_MAPICtrl::CMailService_MAPICtrl() = default;

CMailService_MAPICtrl::~CMailService_MAPICtrl()
{
    try {
        CMailService_MAPICtrl::LogOff();
    } catch (...) {
        // A failure while logging off has no one left to tell.
    }
}

std::string CMailService_MAPICtrl::GetName() const
{
    return "Simple Mapi Control";
}

void CMailService_MAPICtrl::GetAddressBook(std::vector<std::string>& addresses)
{
    CMailService::GetAddressBook(addresses);
    ThrowKSException("Not supported by this mail service '" + GetName() + "'");
}

void CMailService_MAPICtrl::LogOn(QWidget* parent, CMailSettings& settings, bool showLogonUI, bool downloadNewMail,
                                  int readFlags)
{
    SetActivity("Logging On");
    CMailService::LogOn(parent, settings, showLogonUI, downloadNewMail, readFlags);
    m_session.reset();
    m_fetched.clear();
    OpenedMailbox opened = LogOnToInbox(*this, parent, m_settings.m_profile, showLogonUI, downloadNewMail, readFlags);
    m_fetched = std::move(opened.messages);
    m_session = std::move(opened.session);
    m_availableCount = static_cast<int>(m_fetched.size());
    m_currentIndex = GetMessageCount();
}

void CMailService_MAPICtrl::LogOff()
{
    SetActivity("Logging Off");
    m_session.reset();
    m_fetched.clear();
}

bool CMailService_MAPICtrl::ReceiveMessage(CMailMessage& message, bool withAttachments)
{
    CMailService::ReceiveMessage(message, withAttachments);
    if (m_currentIndex < 1 || !m_session)
        return false;
    --m_currentIndex;
    const std::string& id = m_fetched[m_currentIndex];
    message.m_messageId = id;
    try {
        // Read as it is: the message stays unread until it is released as handled, so that one left in the
        // mailbox is read again by a later run.
        const CLocalMailbox::Message read = m_session->Read(id, withAttachments);
        const DecodedMail& mail = read.mail;
        message.m_body = mail.body;
        message.m_displayName = mail.fromName;
        message.m_subject = mail.subject;
        message.m_sender = SenderAddress(mail);
        message.m_messageType = "IPM.Note";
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

void CMailService_MAPICtrl::ReleaseMessage(int disposition)
{
    CMailService::ReleaseMessage(disposition);
    if (disposition != RELEASE_DELETE || !m_session || m_currentIndex < 0 ||
        m_currentIndex >= static_cast<int>(m_fetched.size()))
        return;
    try {
        m_session->Delete(m_fetched[m_currentIndex]);
    } catch (const CMailSystemError& error) {
        ReportLocalMailError(*this, error);
    }
}

bool CMailService_MAPICtrl::SendMessage(CMailMessage& message, bool interactive)
{
    CMailService::SendMessage(message, interactive);
    SetActivity("Sending message");
    if (!m_session) {
        message.m_errorCode = MAIL_FAILURE;
        ReportLocalMailError(*this, LOCAL_MAIL_FAILED, GetName(), "not logged on");
    }
    AddressEntry resolved;
    if (!(interactive && message.m_recipient.empty())) {
        const std::string shown =
            HasAddressTypePrefix(message.m_recipient) ? "[" + message.m_recipient + "]" : message.m_recipient;
        if (m_session->Resolve(shown, resolved) != CLocalMailbox::Resolution::RESOLVED) {
            message.m_errorCode = MAIL_UNKNOWN_RECIPIENT;
            return false;
        }
    }
    SendThroughMailbox(*this, *m_session, m_parent,
                       MakeOutgoing(message, m_settings.m_address, resolved.address, resolved.name), message,
                       interactive);
    return true;
}
