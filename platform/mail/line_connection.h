#pragma once
// One connection to a mail server, opened by libcurl (connect, TLS, greeting and, when asked, the login) and then
// spoken over line by line by our own protocol code. Every wait is bounded by MailServerTimeout().

#include "platform/core/exceptions.h"

#include <string>
#include <string_view>

class CSessionLog;

// The connection broke or went silent; it is closed.
class CConnectionLost : public CException
{
public:
    explicit CConnectionLost(std::string why) : CException(std::move(why)) {}
    const char* ClassName() const noexcept override { return "CConnectionLost"; }
};

class CLineConnection
{
public:
    struct Options
    {
        std::string url;
        const char* protocols = nullptr;
        // Empty: no login.
        std::string user;
        std::string password;
        long useSsl = 0;
        CSessionLog* log = nullptr;
    };

    CLineConnection() = default;
    ~CLineConnection();
    CLineConnection(const CLineConnection&) = delete;
    CLineConnection& operator=(const CLineConnection&) = delete;

    // The libcurl result of connecting: 0 when the connection is open.
    int Open(const Options& options);
    bool IsOpen() const { return m_curl != nullptr; }
    void Close();

    void Send(std::string_view data);
    // The next line with its line end.
    std::string_view ReadLine();

private:
    void Fill();
    void Wait(bool forWriting);
    [[noreturn]] void Lost(const std::string& why);

    void* m_curl = nullptr;
    std::string m_buffer;
    std::size_t m_pos = 0;
};
