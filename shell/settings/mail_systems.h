#pragma once
// What the mail page asks of the mail systems: which of them can be used on this machine, and for one of them
// its profiles and which fields of a mail account it uses (its settings mask, the MAILSET_ bits of
// mail/mail_service.h). Both may throw CException.

#include "mail/mail_settings.h"

#include <string>
#include <vector>

struct MailSystemInfo
{
    std::vector<std::string> profiles;
    unsigned usedSettings = 0;
};

class CMailSystems
{
public:
    virtual ~CMailSystems() = default;
    virtual std::vector<std::string> List() = 0;
    virtual MailSystemInfo Describe(const std::string& name, const CMailSettings& settings) = 0;
};

// The program's mail transports: those that can be made here, and each one's profiles and mask, asked of a
// transport made for the purpose.
class CTransportMailSystems : public CMailSystems
{
public:
    std::vector<std::string> List() override;
    // Throws when the name is none of the transports' or the transport cannot be made.
    MailSystemInfo Describe(const std::string& name, const CMailSettings& settings) override;
};
