#pragma once
// What the mail page asks of the mail systems: which of them can be used on this machine, and for one of them
// its profiles and which fields of a mail account it uses (the bits of its settings mask: 2 password,
// 4 profile, 8 POP server, 16 POP account, 32 POP password, 64 SMTP server). Both may throw CException.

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

// The five transports by their names and masks, each without profiles.
class CBuiltInMailSystems : public CMailSystems
{
public:
    std::vector<std::string> List() override;
    // Throws "Unable to locate mail service '<name>'" for a name that is none of them.
    MailSystemInfo Describe(const std::string& name, const CMailSettings& settings) override;
};
