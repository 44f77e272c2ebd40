#pragma once
// The words for the error codes that the FTP session reports: socket errors by their numbers, server replies as
// 20000 + the reply code, and the client's own from 20600.

#include <cstdint>
#include <string>

struct FtpErrorText
{
    std::int32_t code;
    const char* text; // null ends the table
};

extern const FtpErrorText FTP_ERROR_TABLE[];

// The table's text for the code, or "Server Error '<code>'" when the table has none.
std::string GetFtpErrorText(std::int32_t code);
