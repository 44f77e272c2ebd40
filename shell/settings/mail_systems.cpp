#include "shell/settings/mail_systems.h"

#include "mail/mail_service.h"

std::vector<std::string> CTransportMailSystems::List()
{
    std::vector<std::string> names;
    ListMailServices(names);
    return names;
}

MailSystemInfo CTransportMailSystems::Describe(const std::string& name, const CMailSettings& settings)
{
    const std::unique_ptr<CMailService> service = CreateMailServiceByName(name);
    MailSystemInfo info;
    service->GetProfiles(info.profiles);
    info.usedSettings = service->GetUsedSettings(&settings);
    return info;
}
