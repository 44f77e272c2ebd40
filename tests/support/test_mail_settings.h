#pragma once
// Mail settings that reach the test servers: SMTP/POP from the survey's address, logging in to the POP server
// with the user and password that it is started with.

#include "mail/mail_settings.h"
#include "tests/support/mail_servers.h"

#include <string>

// The address that the survey mails from and its answers come back to.
constexpr const char* SURVEY_ADDRESS = "survey@example.org";

inline void UseTestServers(CMailSettings& mail, const std::string& popAddress, const std::string& smtpAddress)
{
    const CPopServer::Options login;
    mail.m_mailSystem = "SMTP/POP";
    mail.m_address = SURVEY_ADDRESS;
    mail.m_popServer = popAddress;
    mail.m_popAccount = login.user;
    mail.m_popPassword = login.password;
    mail.m_smtpServer = smtpAddress;
}
