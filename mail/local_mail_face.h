#pragma once
// What the four transports on the local mail system share: logging on to a profile and opening its inbox,
// turning the system's messages into CMailMessage and back, and the interactive send.

#include "mail/mail_dialogs.h"
#include "mail/mail_message.h"

#include <memory>
#include <optional>
#include <string>

// The profile named (letter case ignored); with an empty name the first one. With the logon dialog allowed, the
// user chooses when the name finds none. Nullopt when there is none or the user cancels.
std::optional<LocalProfile> FindLogonProfile(QWidget* parent, const std::string& name, bool showLogonUI,
                                             bool& cancelled);

// A mailbox opened on a profile, and the messages of its inbox that a walk visits.
struct OpenedMailbox
{
    std::unique_ptr<CLocalMailbox> session;
    std::vector<std::string> messages;
};

// Opens the profile's mailbox, fetching new mail first when asked, and lists its inbox: only the unread
// messages when readFlags asks for those. Throws CMailSystemError.
OpenedMailbox OpenInbox(const LocalProfile& profile, bool downloadNewMail, int readFlags);

// Writes each attachment into a temporary file of its own and adds it. Throws CMailSystemError STORE for one that
// cannot be written (a full temporary folder): the answers may be in it.
void AddReceivedAttachments(CMailMessage& message, const std::vector<ReceivedAttachment>& attachments);

// The sender's address of a received mail, taken the same way on every mail system: the address of a From
// field that reads as a mailbox, else the address that its text holds once its comments are dropped ("Big Bug
// bb@bug.com"); empty when it holds none.
std::string SenderAddress(const DecodedMail& mail);

OutgoingMail MakeOutgoing(const CMailMessage& message, const std::string& fromAddress, const std::string& toAddress,
                          const std::string& toName);

// Shows the send dialog; false when the user cancels (or no dialog can be shown).
bool ConfirmInteractiveSend(QWidget* parent, OutgoingMail& mail);

class CMailService;

// The failure codes that the local mail system reports through ReportMailSystemError.
enum LocalMailCode : long
{
    LOCAL_MAIL_FAILED = 0x80004005L,
    LOCAL_MAIL_NOT_FOUND = 0x8004010FL,
    LOCAL_MAIL_LOGON_FAILED = 0x80040111L,
    LOCAL_MAIL_CANCELLED = 0x80040113L,
};

// The text of the transport's error for a message that cannot be read, as ReportLocalMailError would throw it.
std::string LocalMailErrorText(const CMailService& service, const CMailSystemError& error);

// Throws the failure as the transport's mail-system error.
[[noreturn]] void ReportLocalMailError(const CMailService& service, const CMailSystemError& error);
[[noreturn]] void ReportLocalMailError(const CMailService& service, long code, const std::string& source,
                                       const std::string& description);

// Finds the logon profile as FindLogonProfile does and opens its inbox as OpenInbox does; a missing profile, a
// cancelled choice or a mailbox that cannot be opened is thrown as the service's error.
OpenedMailbox LogOnToInbox(const CMailService& service, QWidget* parent, const std::string& profileName,
                           bool showLogonUI, bool downloadNewMail, int readFlags);

// Sends a composed mail through the mailbox; an interactive send first shows the send dialog and resolves the
// recipient the user typed. A failure marks the message failed and is thrown as the transport's error.
void SendThroughMailbox(const CMailService& service, CLocalMailbox& mailbox, QWidget* parent, OutgoingMail mail,
                        CMailMessage& message, bool interactive);
