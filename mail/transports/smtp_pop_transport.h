#pragma once
// The "SMTP/POP" transport: reads a POP3 mailbox and sends through an SMTP server, with no mail program on the
// machine. Each failure of a server becomes "Error: <text> while <activity>", the text from the table of the
// operation. Deletions take effect when the session logs off; while a long mailing goes out the POP session is
// kept from lapsing. A received message's id is its UIDL; received messages carry no attachments.

#include "mail/mail_service.h"

#include <chrono>
#include <memory>
#include <span>
#include <vector>

class CPop3Client;
class CSmtpClient;
class CSessionLog;
struct Pop3Entry;

struct MailResultRow
{
    long code;
    const char* text;
};

class CMailService_SMTPPOP : public CMailService
{
public:
    CMailService_SMTPPOP();
    ~CMailService_SMTPPOP() override;

    unsigned GetUsedSettings(const CMailSettings* settings) const override;
    std::string GetName() const override;
    void GetProfiles(std::vector<std::string>& profiles) override;
    void GetAddressBook(std::vector<std::string>& addresses) override;
    void LogOn(QWidget* parent, CMailSettings& settings, bool showLogonUI, bool downloadNewMail,
               int readFlags) override;
    void LogOff() override;
    bool ReceiveMessage(CMailMessage& message, bool withAttachments) override;
    void ReleaseMessage(int disposition) override;
    bool SendMessage(CMailMessage& message, bool interactive) override;

    // Nothing for code 0; otherwise throws "Error: <text> while <activity>".
    virtual void CheckResult(long code, const char* activity, std::span<const MailResultRow> results);

private:
    void KeepPopAlive();

    std::unique_ptr<CSessionLog> m_popLog;
    std::unique_ptr<CPop3Client> m_pop;
    std::unique_ptr<CSmtpClient> m_smtp;
    std::vector<Pop3Entry> m_entries;
    // The index in m_entries of the message last received; -1 for none.
    int m_current = -1;
    bool m_deletionsPending = false;
    std::chrono::steady_clock::time_point m_lastPopUse;
    // Recipients put off one after another for the same reason: a server that puts off everyone has a fault of
    // its own.
    int m_deferralsInRow = 0;
    std::string m_deferralReason;
};

extern const MailResultRow POP_CONNECT_RESULTS[7];
extern const MailResultRow POP_HEADER_RESULTS[9];
extern const MailResultRow POP_MESSAGE_RESULTS[11];
extern const MailResultRow POP_DELETE_RESULTS[4];
extern const MailResultRow ATTACHMENT_RESULTS[3];
extern const MailResultRow SMTP_SEND_RESULTS[16];
