#pragma once
// Real mail servers on loopback for tests, each in a folder of the test's own: a Dovecot POP3 server over a
// Maildir, an aiosmtpd SMTP server that keeps what it receives, a proxy that cuts a download off midway, and a
// server that accepts connections and never says a word. TLS certificates are made with openssl; the tests
// trust them through SSL_CERT_FILE.

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// A loopback port that nothing listens on at the moment of asking.
int FreeLoopbackPort();

// A self-signed certificate for localhost and 127.0.0.1, made in folder (s.pem, s.key).
struct TestCertificate
{
    explicit TestCertificate(const std::string& folder);
    std::string certificate;
    std::string key;
};

class CPopServer
{
public:
    struct Options
    {
        std::string user = "ann";
        std::string password = "secret";
        // With TLS the plain port offers STLS and a second port speaks TLS from the start.
        bool tls = false;
    };
    CPopServer(const std::string& folder, const Options& options);
    ~CPopServer();
    CPopServer(const CPopServer&) = delete;
    CPopServer& operator=(const CPopServer&) = delete;

    int Port() const { return m_port; }
    int TlsPort() const { return m_tlsPort; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(m_port); }
    const std::string& CertificateFile() const { return m_certificate; }
    // Puts a message into the mailbox; messages are listed in the order they were added.
    void AddMessage(const std::string& bytes);
    // The messages now in the mailbox, in the order they were added.
    std::vector<std::string> Messages() const;
    // Empties the mailbox.
    void RemoveMessages();

private:
    std::string m_folder;
    std::string m_maildir;
    std::string m_certificate;
    int m_port = 0;
    int m_tlsPort = 0;
    int m_pid = -1;
    int m_added = 0;
};

struct SmtpReceived
{
    std::string from;
    std::vector<std::string> recipients;
    std::string content;
};

class CSmtpServer
{
public:
    struct Options
    {
        // STARTTLS offered with a certificate of its own.
        bool tls = false;
        // With tls: TLS from the first byte instead of STARTTLS.
        bool implicitTls = false;
        // When set, mail is taken only after a login with these.
        std::string user;
        std::string password;
        // Recipients refused, with the reply to RCPT ("550 5.1.1 User unknown").
        std::map<std::string, std::string> refusedRecipients;
    };
    CSmtpServer(const std::string& folder, const Options& options);
    ~CSmtpServer();
    CSmtpServer(const CSmtpServer&) = delete;
    CSmtpServer& operator=(const CSmtpServer&) = delete;

    int Port() const { return m_port; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(m_port); }
    const std::string& CertificateFile() const { return m_certificate; }
    // Everything received so far, in the order received.
    std::vector<SmtpReceived> Received() const;
    // The number of connections the server has accepted.
    int Connections() const;
    // Removes what was received, so that a next run starts with an empty folder.
    void ForgetReceived();
    // From now on refuses these recipients instead of those of the options.
    void SetRefusals(const std::map<std::string, std::string>& refusedRecipients);

private:
    std::string m_folder;
    std::string m_certificate;
    int m_port = 0;
    int m_pid = -1;
};

// Forwards one loopback port to another. After the client's n-th use of a command it passes on only the first
// bytes of the server's reply and then cuts both connections; with no bytes to pass, the command itself never
// reaches the server. With a refusal, the n-th use never reaches the server either: the proxy answers it with
// the refusal line and the session goes on. An occurrence of EVERY_USE refuses every use.
class CDroppingProxy
{
public:
    static constexpr int EVERY_USE = 0;
    CDroppingProxy(int targetPort, std::string command, int occurrence, std::size_t bytesPassed,
                   std::string refusal = {});
    ~CDroppingProxy();
    CDroppingProxy(const CDroppingProxy&) = delete;
    CDroppingProxy& operator=(const CDroppingProxy&) = delete;

    int Port() const { return m_port; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(m_port); }

private:
    void Run();
    void Serve(int client);

    int m_targetPort;
    std::string m_command;
    int m_occurrence;
    std::size_t m_bytesPassed;
    std::string m_refusal;
    int m_listener = -1;
    int m_stop[2] = {-1, -1};
    int m_port = 0;
    std::thread m_thread;
};

// Accepts connections into its backlog and never answers.
class CSilentServer
{
public:
    CSilentServer();
    ~CSilentServer();
    CSilentServer(const CSilentServer&) = delete;
    CSilentServer& operator=(const CSilentServer&) = delete;

    std::string Address() const { return "127.0.0.1:" + std::to_string(m_port); }

private:
    int m_listener = -1;
    int m_port = 0;
};

// A message as Python's own mail parser reads it: headers decoded, the text part's content, and each
// attachment's name with its content.
struct ParsedMail
{
    std::map<std::string, std::string> headers;
    std::string body;
    std::vector<std::pair<std::string, std::string>> attachments;
    bool defects = false;
};
ParsedMail ParseMailWithPython(const std::string& bytes, const std::string& folder);
