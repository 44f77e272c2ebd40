#pragma once
// The "NT4.0 SMTP/CDONTS" transport: the first profile of the local mail system, logged on with the account's own
// address. It has no profiles, no address book and no interactive sending. A message's id is the time it arrived
// ("%y%m%d%H%M%S") followed by its sender's address.

#include "mail/mail_service.h"

#include <memory>

class CLocalMailbox;

class CMailService_CDONTS : public CMailService
{
public:
    CMailService_CDONTS();
    ~CMailService_CDONTS() override;

    std::string GetName() const override;
    void GetProfiles(std::vector<std::string>& profiles) override;
    void GetAddressBook(std::vector<std::string>& addresses) override;
    void LogOn(QWidget* parent, CMailSettings& settings, bool showLogonUI, bool downloadNewMail,
               int readFlags) override;
    void LogOff() override;
    bool ReceiveMessage(CMailMessage& message, bool withAttachments) override;
    void ReleaseMessage(int disposition) override;
    bool SendMessage(CMailMessage& message, bool interactive) override;

private:
    std::unique_ptr<CLocalMailbox> m_session;
    // The inbox as opened at the first receive, and the place of the current message in it.
    std::vector<std::string> m_inbox;
    bool m_inboxOpen = false;
    std::size_t m_next = 0;
    std::string m_currentId;
};
