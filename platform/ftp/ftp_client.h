#pragma once
// A non-blocking FTP client for publishing files: connect, upload one file at a time, disconnect. Each action runs
// in the background and ends with a done notice; errors, connection changes, log lines and upload progress are
// notices too. Nothing happens by itself: the caller's event loop calls Poll() after the delay it returns, and
// every notice is delivered from there, never from inside an action call.

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <variant>
#include <vector>

// What an action notice names: the action that finished.
enum FtpAction : std::int32_t
{
    FTPACTION_NONE = 0,
    // Reported in place of the action when it lost the connection or never got one.
    FTPACTION_FAILED = 1,
    FTPACTION_CONNECT = 5,
    FTPACTION_DISCONNECT = 9,
    FTPACTION_UPLOAD = 15,
};

// Error codes, as 20000 + the server's reply code for replies, as socket error numbers for the network, and the
// client's own from 20600.
enum FtpError : std::int32_t
{
    FTPERROR_NONE = 0,
    FTPERROR_TIMED_OUT = 10060,
    FTPERROR_CONNECTION_RESET = 10054,
    FTPERROR_REFUSED = 10061,
    FTPERROR_HOST_NOT_FOUND = 11001,
    FTPERROR_REPLY_BASE = 20000,
    FTPERROR_CANT_OPEN_DATA = 20425,
    FTPERROR_NO_STORAGE = 20452,
    FTPERROR_NOT_LOGGED_IN = 20530,
    FTPERROR_FILE_UNAVAILABLE = 20550,
    FTPERROR_NAME_NOT_ALLOWED = 20553,
    FTPERROR_STATE = 20600,
    FTPERROR_UNEXPECTED_REPLY = 20601,
    FTPERROR_ALREADY_CONNECTED = 20602,
    FTPERROR_BUSY = 20603,
    FTPERROR_INVALID_USER = 20606,
    FTPERROR_INVALID_PASSWORD = 20607,
    FTPERROR_CANT_OPEN_FILE = 20608,
};

struct CFtpLogin
{
    // host, host:port, or an ftp:// or ftps:// URL (ftps: TLS from the start). Otherwise TLS is used whenever the
    // server offers it, and certificates are always verified.
    std::string host;
    // Empty: anonymous.
    std::string user;
    std::string password;
};

class CFtpClient
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void OnFtpError(std::int32_t code, const std::string& text) = 0;
        virtual void OnFtpConnectChange(bool connected) = 0;
        // One line of the conversation or of the client's own remarks; a password never appears in it.
        virtual void OnFtpLogLine(const std::string& text) = 0;
        virtual void OnFtpDone(FtpAction finished) = 0;
        // Bytes of the current file sent so far.
        virtual void OnFtpProgress(std::int64_t bytes) = 0;
    };

    // Throws CMemoryException when the transfer machinery cannot be set up.
    explicit CFtpClient(Listener& listener);
    // Closes a connection that still stands without waiting for the server's goodbye.
    ~CFtpClient();
    CFtpClient(const CFtpClient&) = delete;
    CFtpClient& operator=(const CFtpClient&) = delete;

    // Logs in; an error and FTPACTION_FAILED when that fails.
    void Connect(const CFtpLogin& login);
    // Stores the local file at the remote path (relative to the login folder unless it starts with '/'). A refused
    // or unreadable file gives an error and then FTPACTION_UPLOAD; a lost connection gives FTPACTION_FAILED.
    void Upload(const std::string& localPath, const std::string& remotePath);
    // Ends any transfer and closes the connection; always ends with FTPACTION_DISCONNECT. An idle session says
    // QUIT and waits a few seconds at most for the answer, in the background like any action; called again
    // while it waits, it closes at once.
    void Disconnect();

    // Runs the transfer on and delivers the notices. Returns the milliseconds after which to call again, or -1
    // when nothing is under way (the next action call makes work again).
    int Poll();

    bool IsConnected() const { return m_connected; }
    // The code of the last error of the current or last action; 0 for none.
    std::int32_t GetError() const { return m_error; }
    // The action under way, or the one that finished last.
    FtpAction GetAction() const { return m_action; }

private:
    struct ErrorNotice
    {
        std::int32_t code;
        std::string text;
    };
    struct ConnectNotice
    {
        bool connected;
    };
    struct LogNotice
    {
        std::string text;
    };
    struct DoneNotice
    {
        FtpAction finished;
    };
    struct ProgressNotice
    {
        std::int64_t bytes;
    };
    using Notice = std::variant<ErrorNotice, ConnectNotice, LogNotice, DoneNotice, ProgressNotice>;

    struct Handles;

    bool StartTransfer(const std::string& url);
    void FinishTransfer(int result);
    void Fail(std::int32_t code, const std::string& text, FtpAction finished);
    // An action that cannot start while another runs or the connection stands: an error, and the action under
    // way goes on.
    void Refuse(std::int32_t code, const std::string& text);
    void LoseConnection(std::int32_t code, const std::string& text);
    bool StartQuit();
    void EndSession();
    void ShutSockets();
    void CloseConnections();
    void Log(const std::string& text);
    void Queue(Notice notice) { m_notices.push_back(std::move(notice)); }
    void Deliver();

    friend struct CFtpCurlCallbacks;
    void LogCurlText(int kind, const char* data, std::size_t size);
    std::size_t ReadUpload(char* buffer, std::size_t size);
    int OpenSocket(int family, int type, int protocol);
    int CloseSocket(int socket);

    Listener& m_listener;
    std::unique_ptr<Handles> m_handles;
    std::deque<Notice> m_notices;
    std::string m_baseUrl; // scheme://host[:port]/
    CFtpLogin m_login;
    std::FILE* m_file = nullptr;
    FtpAction m_action = FTPACTION_NONE;
    std::int32_t m_error = FTPERROR_NONE;
    bool m_connected = false;
    bool m_transferring = false;
    bool m_polling = false;
    std::int64_t m_sent = 0;
    std::int64_t m_reported = -1;
    std::string m_logPending[3]; // partial lines of curl's text, received and sent lines
    // The sockets that libcurl has open for this client, so that closing never waits on a silent server.
    std::vector<int> m_sockets;
};
