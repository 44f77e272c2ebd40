#pragma once
// A real FTP server on loopback for one test: pyftpdlib serving a folder to one user, started on a free port and
// stopped with the object. It writes every command it receives to a log, and can be told to vanish after it has
// stored a number of files, as a server that goes away would, to leave QUIT unanswered, to cut the connection in
// the middle of a chosen STOR, or to take uploads slowly.

#include <string>
#include <sys/types.h>

class CFtpServer
{
public:
    struct Options
    {
        std::string user = "publisher";
        std::string password = "Pa55-word!";
        // Quit without a word once this many files have been stored; 0: never.
        int exitAfterFiles = 0;
        // Offer TLS with a certificate of its own for 127.0.0.1, which no system store trusts.
        bool tls = false;
        // Never answer QUIT, and keep the connection open, as a server that hangs at the end of a session.
        bool silentQuit = false;
        // The n-th STOR of the server's life (from 1) loses its connections once its first bytes are in; 0: none.
        // Without TLS only.
        int cutStore = 0;
        // Takes uploaded bytes at this rate, so that a STOR lasts; 0: as fast as they come. Without TLS only.
        int storeBytesPerSecond = 0;
    };

    // Serves root (which must exist). Throws std::runtime_error when the server does not come up.
    explicit CFtpServer(std::string root, Options options);
    explicit CFtpServer(std::string root) : CFtpServer(std::move(root), Options()) {}
    ~CFtpServer();
    CFtpServer(const CFtpServer&) = delete;
    CFtpServer& operator=(const CFtpServer&) = delete;

    // "127.0.0.1:<port>", as an operator would type it.
    std::string Address() const;
    int Port() const { return m_port; }
    const Options& GetOptions() const { return m_options; }
    // The certificate that a TLS server shows, for SSL_CERT_FILE; empty without TLS.
    const std::string& CertificateFile() const { return m_certificate; }
    // Every command received so far, one a line, passwords included.
    std::string Commands() const;

    // A loopback port on which nothing listens.
    static int UnusedPort();

private:
    std::string m_root;
    std::string m_commandLog;
    std::string m_certificate;
    Options m_options;
    pid_t m_pid = -1;
    int m_port = 0;
};
