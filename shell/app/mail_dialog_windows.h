#pragma once
// The windows of the local mail system's dialogs: choosing the profile to log on with, picking recipients
// from the address book in the order wanted, and checking a message before it is sent. The application
// installs them for the transports (SetMailDialogs) while it lives. Controls carry object names by which
// tests find them.

#include "mail/mail_dialogs.h"

class CMailDialogWindows : public CMailDialogs
{
public:
    std::optional<std::string> ChooseProfile(QWidget* parent, const std::vector<std::string>& profiles,
                                             const std::string& proposed) override;
    std::optional<std::vector<AddressEntry>> ChooseAddresses(QWidget* parent,
                                                             const std::vector<AddressEntry>& book) override;
    bool ConfirmSend(QWidget* parent, MailDraft& draft) override;
};
