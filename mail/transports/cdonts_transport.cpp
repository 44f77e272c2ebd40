/*
 * Serves the mailbox of the first local mail profile, whatever profile the settings name, and
 * offers neither a profile list nor an address book. LogOn opens the session and counts the
 * messages; the first ReceiveMessage lists them again and starts the walk. The mailbox id of the
 * message just read is kept apart from the id shown to the caller, because ReleaseMessage needs it
 * to delete. Sending checks the recipient itself before it builds the mail.
 */
#include "mail/transports/cdonts_transport.h"

#include "foundation/email_address.h"
#include "foundation/errors.h"
#include "mail/local_mail_face.h"

#include <ctime>

namespace {

// Twelve digits in local time, two each for year, month, day, hour, minute and second: a time of
// 14:07:09 ends in 140709.
std::string ReceivedStamp(std::time_t received)
{
    std::tm local{};
    localtime_r(&received, &local);
    char text[32];
    std::strftime(text, sizeof text, "%y%m%d%H%M%S", &local);
    return text;
}

} // namespace

CMailService_CDONTS::CMailService_CDONTS() = default;

CMailService_CDONTS::~CMailService_CDONTS()
{
    try {
        CMailService_CDONTS::LogOff();
    } catch (...) {
        // A failure while logging off has no one left to tell.
    }
}

std::string CMailService_CDONTS::GetName() const
{
    return "NT4.0 SMTP/CDONTS";
}

void CMailService_CDONTS::GetProfiles(std::vector<std::string>& profiles)
{
    profiles.clear();
}

void CMailService_CDONTS::GetAddressBook(std::vector<std::string>& addresses)
{
    CMailService::GetAddressBook(addresses);
    // The base call has already emptied the list, so the caller is left with no addresses when
    // this throws.
    ThrowKSException("Not supported by this mail service '" + GetName() + "'");
}

void CMailService_CDONTS::LogOn(QWidget* parent, CMailSettings& settings, bool showLogonUI, bool downloadNewMail,
                                int readFlags)
{
    CMailService::LogOn(parent, settings, showLogonUI, downloadNewMail, readFlags);
    m_session.reset();
    m_inbox.clear();
    m_inboxOpen = false;
    m_currentId.clear();
    try {
        const std::vector<LocalProfile> profiles = ReadMailProfiles();
        if (profiles.empty())
            ThrowKSException("Can't load 'CDONTS.Session'.");
        // Held in a local until opening and listing have both worked; a failure in either leaves
        // m_session null, and receiving then finds nothing.
        auto session = std::make_unique<CLocalMailbox>();
        session->Open(profiles.front(), false);
        // Only the number is kept. Mail that arrives before the first ReceiveMessage is in the
        // walk but not in this count.
        m_availableCount = static_cast<int>(session->List().size());
        m_session = std::move(session);
    } catch (const CMailSystemError& error) {
        ReportLocalMailError(*this, error);
    }
}

void CMailService_CDONTS::LogOff()
{
    CMailService::LogOff();
    m_session.reset();
    m_inbox.clear();
    m_inboxOpen = false;
    m_currentId.clear();
}

bool CMailService_CDONTS::ReceiveMessage(CMailMessage& message, bool withAttachments)
{
    CMailService::ReceiveMessage(message, withAttachments);
    m_currentId.clear();
    if (!m_session)
        return false;
    try {
        if (!m_inboxOpen) {
            m_inbox = m_session->List();
            m_inboxOpen = true;
            m_next = 0;
        }
        if (m_next >= m_inbox.size())
            return false;
        const std::string id = m_inbox[m_next++];
        // Set before the read, because the handler below tells the failures apart by it: an empty
        // id means that the listing failed and the error is thrown, while a set one means that
        // only this message is unreadable.
        m_currentId = id;
        message.m_messageId = id;
        const CLocalMailbox::Message read = m_session->Read(id, withAttachments);
        message.m_subject = read.mail.subject;
        message.m_body = read.mail.body;
        message.m_autoSubmitted = read.mail.autoSubmitted;
        message.m_recipient = m_settings.m_address;
        message.m_sender = SenderAddress(read.mail);
        message.m_messageId = ReceivedStamp(read.received) + message.m_sender;
        if (withAttachments)
            AddReceivedAttachments(message, read.mail.attachments);
    } catch (const CMailSystemError& error) {
        if (m_currentId.empty())
            ReportLocalMailError(*this, error);
        // This message's failure: the walk goes on behind it.
        message.m_unreadable = LocalMailErrorText(*this, error);
    }
    return true;
}

void CMailService_CDONTS::ReleaseMessage(int disposition)
{
    CMailService::ReleaseMessage(disposition);
    if (m_currentId.empty() || !m_session)
        return;
    const std::string id = m_currentId;
    // Any release ends the hold on the message: after a release that marks it read, which changes
    // nothing here, a later delete has no effect.
    m_currentId.clear();
    if (disposition != RELEASE_DELETE)
        return;
    try {
        m_session->Delete(id);
    } catch (const CMailSystemError& error) {
        ReportLocalMailError(*this, error);
    }
}

bool CMailService_CDONTS::SendMessage(CMailMessage& message, bool interactive)
{
    CMailService::SendMessage(message, interactive);
    if (interactive)
        ThrowKSException("This mail interface does not support direct message sending.");
    SetActivity("Sending message");
    if (!m_session)
        ThrowKSException("Can't create 'DONTS.NewMail' object.");

    std::string recipient = message.m_recipient;
    if (const auto colon = recipient.find(':'); colon != std::string::npos)
        recipient.erase(0, colon + 1);
    const std::string address = ExtractEmailAddress(recipient);
    // Line breaks are looked for in the recipient as given, since the extracted address need not
    // contain all of that text.
    if (address.empty() || message.m_recipient.find_first_of("\r\n") != std::string::npos ||
        !IsSafeLocalAddress(address)) {
        message.m_errorCode = MAIL_UNKNOWN_RECIPIENT;
        return false;
    }
    // The sender text as composed; the account's address when there is none.
    const std::string from = ExtractEmailAddress(message.m_sender);
    OutgoingMail mail = MakeOutgoing(message, from.empty() ? m_settings.m_address : from, address, "");
    try {
        m_session->Send(mail);
    } catch (const CMailSystemError& error) {
        // Set before the throw, so that the message too shows the failure to a caller that catches
        // the exception.
        message.m_errorCode = MAIL_FAILURE;
        ReportLocalMailError(*this, error);
    }
    return true;
}
