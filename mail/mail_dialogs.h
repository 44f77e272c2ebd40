#pragma once
// The dialogs of the local mail system: choosing a profile at logon, picking addresses from the address book and
// confirming an interactive send. The shell installs the windows; without them every dialog counts as cancelled.

#include "platform/mail/local_mail.h"

#include <optional>
#include <string>
#include <vector>

class QWidget;

// What the send dialog shows and lets the user change.
struct MailDraft
{
    std::string recipient;
    std::string subject;
    std::string body;
    std::vector<std::string> attachmentNames;
};

class CMailDialogs
{
public:
    virtual ~CMailDialogs() = default;
    // The profile to log on with; nullopt when the user cancels.
    virtual std::optional<std::string> ChooseProfile(QWidget* parent, const std::vector<std::string>& profiles,
                                                     const std::string& proposed) = 0;
    // The entries chosen, in the order chosen; nullopt when the user cancels.
    virtual std::optional<std::vector<AddressEntry>> ChooseAddresses(QWidget* parent,
                                                                     const std::vector<AddressEntry>& book) = 0;
    // False when the user cancels; the draft holds what is to be sent.
    virtual bool ConfirmSend(QWidget* parent, MailDraft& draft) = 0;
};

// Null removes them.
void SetMailDialogs(CMailDialogs* dialogs);
CMailDialogs* GetMailDialogs();
