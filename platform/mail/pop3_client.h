#pragma once
// A POP3 session of our own over a libcurl connection: libcurl connects, does TLS and logs in, and every command
// after that is ours. Messages keep their numbers for the whole session; deletions take effect only at Quit, so
// a session that breaks off deletes nothing. Every wait is bounded by MailServerTimeout().

#include "platform/core/exceptions.h"
#include "platform/mail/line_connection.h"
#include "platform/mail/mail_server.h"

#include <cstdint>
#include <string>
#include <vector>

class CSessionLog;

class CPop3Error : public CException
{
public:
    enum Kind
    {
        // No session could be had: refused, unreachable, no greeting, TLS or certificate failure.
        CONNECT,
        // The server refused the account or its password.
        LOGIN,
        // The connection broke or went silent during a command.
        LOST,
        // The server answered a command with an error.
        REFUSED,
        // A server on another machine offers no TLS, and a password goes there only over TLS.
        NO_TLS,
    };
    CPop3Error(Kind kind, std::string detail, bool inDownload = false)
        : CException(std::move(detail)), m_kind(kind), m_inDownload(inDownload)
    {
    }
    const char* ClassName() const noexcept override { return "CPop3Error"; }

    Kind m_kind;
    // The failure came with a message being downloaded, also one asked for ahead while another command waited.
    bool m_inDownload;
};

struct Pop3Entry
{
    int number = 0;
    std::int64_t size = 0;
    // The server's unique id of the message; empty when the server keeps none.
    std::string uidl;
};

class CPop3Client
{
public:
    CPop3Client();
    // Closes the connection without QUIT, so that nothing marked for deletion is deleted.
    ~CPop3Client();
    CPop3Client(const CPop3Client&) = delete;
    CPop3Client& operator=(const CPop3Client&) = delete;

    // Logs in; to a server that is not on this machine only over TLS.
    void Connect(const MailServer& server, const std::string& user, const std::string& password, CSessionLog* log);
    // The messages of the mailbox in the server's order. Throws REFUSED when the server refuses to list them.
    std::vector<Pop3Entry> List();
    // The whole message, dot-stuffing undone, line ends as sent. Throws LOST when the reply does not end. With
    // a next number, that message is asked for at once, so the server sends it while this one is worked on.
    std::string Retrieve(int number, int next = 0);
    void Delete(int number);
    // Keeps the session from lapsing while the program does other work.
    void Noop();
    // Ends the session, which commits the deletions.
    void Quit();
    bool IsConnected() const { return m_connection.IsOpen(); }

private:
    std::string Command(const std::string& line);
    std::string ReadStatus();
    // Reads the reply to an early RETR, so that the next command finds the line free.
    void Drain();
    void ReadMultiLine(std::string& out);
    void Send(const std::string& line);
    void Close();

    CLineConnection m_connection;
    CSessionLog* m_log = nullptr;
    // A RETR sent ahead whose reply is not read yet, and a reply read ahead of its Retrieve.
    int m_requested = 0;
    int m_stashedNumber = 0;
    std::string m_stashedStatus;
    std::string m_stashed;
};
