#pragma once
// The "Active Messaging" transport: the local mail system seen the way a CDO session sees it. The inbox is walked
// from its first message; reading leaves a message's unread flag alone, and releasing can mark it read or
// unread. A sender is given as its address type, a colon and its address ("SMTP:ann@example.org").

#include "mail/mail_service.h"

#include <memory>

class CLocalMailbox;

class CMailService_CDO : public CMailService
{
public:
    CMailService_CDO();
    ~CMailService_CDO() override;

    std::string GetName() const override;
    void GetAddressBook(std::vector<std::string>& addresses) override;
    void LogOn(QWidget* parent, CMailSettings& settings, bool showLogonUI, bool downloadNewMail,
               int readFlags) override;
    void LogOff() override;
    bool ReceiveMessage(CMailMessage& message, bool withAttachments) override;
    void ReleaseMessage(int disposition) override;
    bool SendMessage(CMailMessage& message, bool interactive) override;

private:
    std::unique_ptr<CLocalMailbox> m_session;
    // The inbox's messages, filtered to the unread ones when asked, and the walk through them.
    std::vector<std::string> m_inbox;
    std::size_t m_next = 0;
    std::string m_currentId;
};
