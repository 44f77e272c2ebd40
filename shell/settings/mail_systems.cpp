#include "shell/settings/mail_systems.h"

#include "foundation/errors.h"

namespace {

constexpr unsigned USES_NAME_AND_ADDRESS = 1;
constexpr unsigned USES_PASSWORD = 2;
constexpr unsigned USES_PROFILE = 4;
constexpr unsigned USES_POP_SERVER = 8;
constexpr unsigned USES_POP_ACCOUNT = 16;
constexpr unsigned USES_POP_PASSWORD = 32;
constexpr unsigned USES_SMTP_SERVER = 64;

constexpr unsigned MAPI_FIELDS = USES_NAME_AND_ADDRESS | USES_PASSWORD | USES_PROFILE;
constexpr unsigned INTERNET_FIELDS =
    USES_NAME_AND_ADDRESS | USES_POP_SERVER | USES_POP_ACCOUNT | USES_POP_PASSWORD | USES_SMTP_SERVER;

// In the order in which the mail page lists them.
constexpr struct
{
    const char* name;
    unsigned usedSettings;
} MAIL_SYSTEMS[] = {
    {"Active Messaging", MAPI_FIELDS},  {"Simple Mapi32", MAPI_FIELDS}, {"Simple Mapi Control", MAPI_FIELDS},
    {"NT4.0 SMTP/CDONTS", MAPI_FIELDS}, {"SMTP/POP", INTERNET_FIELDS},
};

} // namespace

std::vector<std::string> CBuiltInMailSystems::List()
{
    std::vector<std::string> names;
    for (const auto& system : MAIL_SYSTEMS)
        names.emplace_back(system.name);
    return names;
}

MailSystemInfo CBuiltInMailSystems::Describe(const std::string& name, const CMailSettings&)
{
    for (const auto& system : MAIL_SYSTEMS)
        if (name == system.name)
            return {{}, system.usedSettings};
    ThrowKSException("Unable to locate mail service '" + name + "'");
}
