#pragma once
// The mail account that a form or the application defaults use. Which fields a transport reads is told by its
// settings mask. Stored inside documents and the settings blob; the two passwords are stored protected.

#include "platform/core/archive.h"

#include <string>

class CMailSettings
{
public:
    void Clear();
    CMailSettings& Assign(const CMailSettings& other) { return *this = other; }
    void Serialize(CArchive& archive);

    friend bool operator==(const CMailSettings&, const CMailSettings&) = default;

    // The transport's name, one of the names of the service list.
    std::string m_mailSystem;
    // The account's own address: the reply address of outgoing forms and the sender of SMTP mail.
    std::string m_address;
    std::string m_password;
    std::string m_profile;
    std::string m_popServer;
    std::string m_popAccount;
    std::string m_popPassword;
    std::string m_smtpServer;
};
