#pragma once
// The "Simple Mapi32" transport: the local mail system seen the way a Simple MAPI client sees it. The inbox is
// walked forward by message id; reading marks a message read; recipients are resolved against the address book.
// Failures are reported with Simple MAPI's codes and texts.

#include "mail/mail_service.h"

#include <memory>

class CLocalMailbox;

class CMailService_MAPI32 : public CMailService
{
public:
    CMailService_MAPI32();
    ~CMailService_MAPI32() override;

    std::string GetName() const override;
    void GetAddressBook(std::vector<std::string>& addresses) override;
    void LogOn(QWidget* parent, CMailSettings& settings, bool showLogonUI, bool downloadNewMail,
               int readFlags) override;
    void LogOff() override;
    bool ReceiveMessage(CMailMessage& message, bool withAttachments) override;
    void ReleaseMessage(int disposition) override;
    bool SendMessage(CMailMessage& message, bool interactive) override;

    // The text of a failure: the code's meaning with the extra text and the activity.
    std::string MapiResultText(unsigned long code, const char* extra) const;
    // Nothing for 0; otherwise throws the code's text with the extra text and the activity.
    void CheckMapiResult(unsigned long code, const char* extra = nullptr);
    // Steps the current message id to the next message; false at the end of the inbox.
    bool FindNextMessage();

private:
    std::unique_ptr<CLocalMailbox> m_session;
    // The messages that this session walks, and the place of the current one.
    std::vector<std::string> m_walk;
    std::ptrdiff_t m_position = -1;
    std::string m_currentId;
    // The release of a message has already stepped to the next one.
    bool m_advanced = false;
};
