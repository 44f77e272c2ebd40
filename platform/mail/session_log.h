#pragma once
// The log of one SMTP or POP3 session ("SMTP.txt", "POP.txt"), replaced at every logon. It holds the commands and
// the server's replies, never a password nor a message's content: login lines are written with their secret
// part hidden. The file is complete once the session has ended.

#include "platform/mail/mail_server.h"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

class CSessionLog
{
public:
    // Opens the file afresh, readable by the user only. A log that cannot be written is simply not kept.
    CSessionLog(const std::string& path, MailProtocol protocol);
    ~CSessionLog();
    CSessionLog(const CSessionLog&) = delete;
    CSessionLog& operator=(const CSessionLog&) = delete;

    // Lines may come several at a time, each with its line end.
    void Sent(std::string_view lines);
    void Received(std::string_view lines);

    // A line sent to the server as it may be shown.
    static std::string Masked(std::string_view line, MailProtocol protocol, bool inLogin);

private:
    void Write(const char* prefix, std::string_view lines, bool sent);

    std::FILE* m_file = nullptr;
    MailProtocol m_protocol;
    // A SASL exchange is under way: the lines that the client sends are credentials.
    bool m_inLogin = false;
};
