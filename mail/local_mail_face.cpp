#include "mail/local_mail_face.h"

#include "foundation/email_address.h"
#include "foundation/errors.h"
#include "foundation/file_utils.h"
#include "mail/mail_service.h"
#include "platform/core/ascii_case.h"

#include <cerrno>
#include <cstring>

namespace {

CMailDialogs* g_dialogs = nullptr;

} // namespace

void SetMailDialogs(CMailDialogs* dialogs)
{
    g_dialogs = dialogs;
}

CMailDialogs* GetMailDialogs()
{
    return g_dialogs;
}

std::optional<LocalProfile> FindLogonProfile(QWidget* parent, const std::string& name, bool showLogonUI,
                                             bool& cancelled)
{
    cancelled = false;
    const std::vector<LocalProfile> profiles = ReadMailProfiles();
    if (profiles.empty())
        return std::nullopt;
    if (name.empty() && !showLogonUI)
        return profiles.front();
    for (const LocalProfile& profile : profiles)
        if (EqualIgnoringCase(profile.name, name))
            return profile;
    if (!showLogonUI)
        return std::nullopt;
    std::vector<std::string> names;
    for (const LocalProfile& profile : profiles)
        names.push_back(profile.name);
    const std::optional<std::string> chosen = g_dialogs ? g_dialogs->ChooseProfile(parent, names, name) : std::nullopt;
    if (!chosen) {
        cancelled = true;
        return std::nullopt;
    }
    for (const LocalProfile& profile : profiles)
        if (profile.name == *chosen)
            return profile;
    return std::nullopt;
}

OpenedMailbox OpenInbox(const LocalProfile& profile, bool downloadNewMail, int readFlags)
{
    OpenedMailbox opened;
    opened.session = std::make_unique<CLocalMailbox>();
    opened.session->Open(profile, downloadNewMail);
    opened.messages = readFlags == READ_UNREAD_MESSAGES ? opened.session->ListUnread() : opened.session->List();
    return opened;
}

void AddReceivedAttachments(CMailMessage& message, const std::vector<ReceivedAttachment>& attachments)
{
    for (const ReceivedAttachment& attachment : attachments) {
        const auto* data = reinterpret_cast<const std::uint8_t*>(attachment.content.data());
        std::string path;
        bool written = false;
        errno = 0;
        try {
            // The file's place comes from us, never from the name that the mail gives.
            path = MakeTempFileName();
            written = WriteBufferFile(path, {data, attachment.content.size()}, false);
        } catch (const CFileException&) {
            written = false;
        }
        if (!written) {
            const std::string why = errno != 0 ? std::strerror(errno) : "cannot write";
            if (!path.empty())
                RemoveFile(path, false);
            throw CMailSystemError(CMailSystemError::STORE, attachment.name, "cannot save the attachment: " + why);
        }
        message.AddAttachmentFile(path, attachment.name, -1);
    }
}

std::string SenderAddress(const DecodedMail& mail)
{
    const std::size_t at = mail.fromAddress.find('@');
    if (at != std::string::npos && at > 0 && at + 1 < mail.fromAddress.size())
        return mail.fromAddress;
    return ExtractEmailAddress(WithoutAddressComments(mail.fromText));
}

OutgoingMail MakeOutgoing(const CMailMessage& message, const std::string& fromAddress, const std::string& toAddress,
                          const std::string& toName)
{
    OutgoingMail mail;
    mail.fromAddress = fromAddress;
    mail.toAddress = toAddress;
    mail.toName = toName;
    mail.subject = message.m_subject;
    mail.body = message.m_body;
    mail.autoSubmitted = message.m_autoSubmittedAs;
    for (int i = 0; CMailAttachment* attachment = message.GetAttachment(i); ++i)
        mail.attachments.push_back({attachment->m_fileName, attachment->m_path});
    return mail;
}

bool ConfirmInteractiveSend(QWidget* parent, OutgoingMail& mail)
{
    if (!g_dialogs)
        return false;
    MailDraft draft{mail.toAddress, mail.subject, mail.body, {}};
    for (const OutgoingAttachment& attachment : mail.attachments)
        draft.attachmentNames.push_back(attachment.name);
    if (!g_dialogs->ConfirmSend(parent, draft))
        return false;
    mail.toAddress = draft.recipient;
    mail.subject = draft.subject;
    mail.body = draft.body;
    return true;
}

namespace {

std::string MeaningOf(long code)
{
    switch (code) {
    case LOCAL_MAIL_NOT_FOUND:
        return "The object could not be found";
    case LOCAL_MAIL_LOGON_FAILED:
        return "The logon failed";
    case LOCAL_MAIL_CANCELLED:
        return "The user canceled the operation";
    default:
        return "Unspecified error";
    }
}

} // namespace

void ReportLocalMailError(const CMailService& service, long code, const std::string& source,
                          const std::string& description)
{
    if (code == LOCAL_MAIL_CANCELLED)
        throw CMailCancelled(service.MailSystemErrorText(code, MeaningOf(code), source, description),
                             static_cast<std::int32_t>(code));
    service.ReportMailSystemError(code, MeaningOf(code), source, description);
}

std::string LocalMailErrorText(const CMailService& service, const CMailSystemError& error)
{
    try {
        ReportLocalMailError(service, error);
    } catch (const CKSException& thrown) {
        return thrown.m_message;
    }
}

void ReportLocalMailError(const CMailService& service, const CMailSystemError& error)
{
    long code = LOCAL_MAIL_FAILED;
    if (error.m_kind == CMailSystemError::LOGON)
        code = LOCAL_MAIL_LOGON_FAILED;
    else if (error.m_kind == CMailSystemError::NOT_FOUND)
        code = LOCAL_MAIL_NOT_FOUND;
    ReportLocalMailError(service, code, error.m_source, error.m_description);
}

OpenedMailbox LogOnToInbox(const CMailService& service, QWidget* parent, const std::string& profileName,
                           bool showLogonUI, bool downloadNewMail, int readFlags)
{
    try {
        bool cancelled = false;
        const auto profile = FindLogonProfile(parent, profileName, showLogonUI, cancelled);
        if (!profile)
            ReportLocalMailError(service, cancelled ? LOCAL_MAIL_CANCELLED : LOCAL_MAIL_LOGON_FAILED, profileName,
                                 "no such profile");
        return OpenInbox(*profile, downloadNewMail, readFlags);
    } catch (const CMailSystemError& error) {
        ReportLocalMailError(service, error);
    }
}

void SendThroughMailbox(const CMailService& service, CLocalMailbox& mailbox, QWidget* parent, OutgoingMail mail,
                        CMailMessage& message, bool interactive)
{
    try {
        if (interactive) {
            if (!ConfirmInteractiveSend(parent, mail)) {
                message.m_errorCode = MAIL_FAILURE;
                ReportLocalMailError(service, LOCAL_MAIL_CANCELLED, service.GetName(), "cancelled");
            }
            AddressEntry chosen;
            if (mailbox.Resolve(mail.toAddress, chosen) != CLocalMailbox::Resolution::RESOLVED)
                throw CMailSystemError(CMailSystemError::SEND, mail.toAddress, "unknown recipient");
            mail.toAddress = chosen.address;
            mail.toName = chosen.name;
        }
        mailbox.Send(mail);
    } catch (const CMailSystemError& error) {
        message.m_errorCode = MAIL_FAILURE;
        ReportLocalMailError(service, error);
    }
}
