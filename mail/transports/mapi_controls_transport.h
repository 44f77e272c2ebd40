#pragma once
// The "Simple Mapi Control" transport: the local mail system seen the way the MAPI session and messages controls
// see it. The inbox is fetched at logon and read from its last message to its first, so that deleting a message
// leaves the places of those not yet read as they were.

#include "mail/mail_service.h"

#include <memory>

class CLocalMailbox;

class CMailService_MAPICtrl : public CMailService
{
public:
    CMailService_MAPICtrl();
    ~CMailService_MAPICtrl() override;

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
    // The fetched messages; the current index counts down from their number.
    std::vector<std::string> m_fetched;
    int m_currentIndex = -1;
};
