#pragma once
// The one interface through which the program reaches a mail system: log on with a mail account, read and
// release the inbox's messages one by one, send, list profiles and pick addresses. Five transports derive
// from it, each known by a fixed name; CreateMailServiceByName makes the one that a settings record names.
// A transport object serves one session. A send failure that concerns only the message returns false with the
// message's error code set; every other failure throws CKSException.

#include "foundation/errors.h"
#include "mail/mail_message.h"
#include "mail/mail_settings.h"
#include "platform/core/exceptions.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

// The operator cancelled one of the mail system's dialogs (a logon, an address book, an interactive send). Its
// text is the mail system's, as for any other failure; a command that the operator started ends silently.
class CMailCancelled : public CKSException
{
public:
    using CKSException::CKSException;
};

// Bits of GetUsedSettings: which fields of CMailSettings the transport uses.
enum MailSettingsMask : unsigned
{
    MAILSET_NAME_AND_ADDRESS = 1,
    MAILSET_PASSWORD = 2,
    MAILSET_PROFILE = 4,
    MAILSET_POP_SERVER = 8,
    MAILSET_POP_ACCOUNT = 16,
    MAILSET_POP_PASSWORD = 32,
    MAILSET_SMTP_SERVER = 64,
};

// Read flags of LogOn; a transport reads unread messages only when they are exactly READ_UNREAD_MESSAGES.
enum MailReadFlags : int
{
    READ_READ_MESSAGES = 1,
    READ_UNREAD_MESSAGES = 2,
};

// Dispositions of ReleaseMessage; other values leave the message.
enum MailRelease : int
{
    RELEASE_LEAVE = 0,
    RELEASE_MARK_READ = 1,
    RELEASE_MARK_UNREAD = 2,
    RELEASE_DELETE = 8,
};

// Thrown by ReleaseMessage when the mail system would not delete this one message: it stays in the mailbox as it
// was, the session is sound and the next message can be read. The text is the mail system's own words.
class CMessageKept : public CException
{
public:
    explicit CMessageKept(std::string text) : CException(std::move(text)) {}
    const char* ClassName() const noexcept override { return "CMessageKept"; }
};

class CMailService
{
public:
    CMailService();
    // Logs off; a failure there is swallowed.
    virtual ~CMailService();
    CMailService(const CMailService&) = delete;
    CMailService& operator=(const CMailService&) = delete;

    virtual unsigned GetUsedSettings(const CMailSettings* settings) const;
    virtual std::string GetName() const;
    // The names of the mail profiles, at most ten.
    virtual void GetProfiles(std::vector<std::string>& profiles);
    virtual void GetAddressBook(std::vector<std::string>& addresses);
    // The parent owns the mail system's dialogs; it may be null. The settings record must outlive the session.
    virtual void LogOn(QWidget* parent, CMailSettings& settings, bool showLogonUI, bool downloadNewMail, int readFlags);
    virtual void LogOff();
    int GetMessageCount();
    virtual bool ReceiveMessage(CMailMessage& message, bool withAttachments);
    virtual void ReleaseMessage(int disposition);
    virtual bool SendMessage(CMailMessage& message, bool interactive);

    // Throws the error of the mail system behind the transport, with the transport's name and the activity.
    [[noreturn]] void ReportMailSystemError(long code, const std::string& meaning, const std::string& source,
                                            const std::string& description) const;
    // The same error text, for a failure that is thrown otherwise.
    std::string MailSystemErrorText(long code, const std::string& meaning, const std::string& source,
                                    const std::string& description) const;
    void SetActivity(const char* text) { m_activity = text; }
    // The record given to LogOn, null when logged off: the poll cycle keeps a session for the same record.
    const CMailSettings* GetCallerSettings() const { return m_callerSettings; }

protected:
    // " While '<activity>'. " when an activity is set, else "".
    std::string ActivitySuffix() const;

    QWidget* m_parent = nullptr;
    bool m_showLogonUI = true;
    int m_readFlags = 0;
    int m_availableCount = 0;
    int m_receivedCount = 0;
    int m_sentCount = 0;
    const char* m_activity = nullptr;
    CMailSettings m_settings;
    CMailSettings* m_callerSettings = nullptr;
};

struct MapiErrorRow
{
    int code;
    int severity;
    const char* text;
};

// Simple MAPI's result codes, in which every transport reports a message's send failure.
extern const MapiErrorRow MAPI_ERROR_TABLE[];

// The text of a code ("" for 0, "Unspecified MAPI Error <code>" for one without a row); severity 1 marks the codes
// that concern one message or recipient, 2 the others.
std::string GetMapiErrorText(int code, int* severity = nullptr);
// True when the first ':' stands at one of the indexes 0 to 8, as in "SMTP:ann@example.org".
bool HasAddressTypePrefix(std::string_view address);

// The names of the transports that can be made on this machine, in the order the settings page shows them.
void ListMailServices(std::vector<std::string>& names);
// Throws "Unable to locate mail service '<name>'" for an unknown name (letter case counts).
std::unique_ptr<CMailService> CreateMailServiceByName(const std::string& name);
