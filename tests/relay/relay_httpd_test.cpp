// quorin-relay behind a real web server on loopback: the server's CGI handling in between changes nothing.

#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr const char* BUSYBOX = "/usr/bin/busybox";
// Covers all start attempts together, not each one.
constexpr auto START_LIMIT = std::chrono::seconds(20);

// A file that cannot be opened gives an empty string, which then fails the caller's search for the
// expected text.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

// Returns a descriptor the caller must close, or -1 when nothing accepts on the port.
// Close-on-exec keeps the socket out of the server process started later.
int Connect(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A port that was free a moment ago; the server is started on it and the start retried if another took it.
int FreePort()
{
    // The port stays 0 in the bind call, which lets the kernel choose a free one; getsockname then
    // reports which.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    close(fd);
    return ntohs(address.sin_port);
}

// Owns one busybox httpd child. The constructor does not report failure, so a test must check
// Running() before using Port(). The destructor ends the child and waits for it, so no server
// outlives its test.
class CWebServer
{
public:
    CWebServer(const std::string& root, const std::string& settingsPath, const std::string& logPath)
        : m_logPath(logPath)
    {
        const auto limit = std::chrono::steady_clock::now() + START_LIMIT;
        // The work is in the condition: every failed Start is followed by another on a newly
        // chosen port until the time is up.
        while (std::chrono::steady_clock::now() < limit && !Start(root, settingsPath, limit)) {
        }
    }
    ~CWebServer() { Stop(); }
    int Port() const { return m_port; }
    bool Running() const { return m_pid > 0; }

private:
    // Returns true once the child accepts a connection. On false no child is left and m_pid is -1,
    // so the constructor can simply call it again.
    bool Start(const std::string& root, const std::string& settingsPath, std::chrono::steady_clock::time_point limit)
    {
        m_port = FreePort();
        const std::string listen = "127.0.0.1:" + std::to_string(m_port);
        // The child gets just these two variables, not the test's own environment. The relay runs
        // as a CGI program below the server, so its settings path has to come this way. Strings
        // are used because execve wants writable char pointers.
        std::string config = "QUORIN_RELAY_CONFIG=" + settingsPath;
        std::string path = "PATH=/usr/bin:/bin";
        char* envp[] = {config.data(), path.data(), nullptr};
        // With -f the server stays in the foreground, so the forked process is the server itself
        // and m_pid remains valid for kill and waitpid.
        const char* argv[] = {BUSYBOX, "httpd", "-f", "-p", listen.c_str(), "-h", root.c_str(), nullptr};
        m_pid = fork();
        if (m_pid == 0) {
            // Opened for appending, so repeated starts add to one log.
            const int log = open(m_logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            dup2(log, STDERR_FILENO);
            execve(BUSYBOX, const_cast<char**>(argv), envp);
            // Reached when execve fails. _exit skips the exit handlers and buffered output that
            // the child inherited from the test process; the parent notices the exit through
            // waitpid.
            _exit(127);
        }
        // Ready once it accepts a connection; gone when it could not listen.
        while (std::chrono::steady_clock::now() < limit) {
            if (const int fd = Connect(m_port); fd >= 0) {
                close(fd);
                return true;
            }
            int status = 0;
            // WNOHANG returns 0 while the child lives. Its pid means that it has exited and is now
            // reaped, so m_pid is cleared to keep Stop from signalling a number the system may
            // reuse.
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return false;
            }
            std::this_thread::yield();
        }
        // Time ran out with the child alive but not accepting, so it has to be ended here.
        Stop();
        return false;
    }

    void Stop()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        int status = 0;
        // Waits without a limit, which also clears away the zombie. Resetting m_pid afterwards
        // makes a second Stop do nothing.
        waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

    std::string m_logPath;
    // Above 0 while there is a child to stop, otherwise -1.
    pid_t m_pid = -1;
    int m_port = 0;
};

// A relay that never answers fails the test after giveUp instead of holding it.
std::string Exchange(int port, const std::string& request, std::chrono::seconds giveUp = std::chrono::seconds(60))
{
    const int fd = Connect(port);
    if (fd < 0)
        return {};
    // The limit applies to each recv, not to the whole exchange. When it expires recv returns -1,
    // and whatever has arrived so far is returned.
    const timeval limit = {static_cast<time_t>(giveUp.count()), 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    for (std::size_t sent = 0; sent < request.size();) {
        // May send less than asked, hence the loop. MSG_NOSIGNAL turns a connection closed early
        // into an error; otherwise SIGPIPE would kill the test program. After such an error the
        // response is still read.
        const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += static_cast<std::size_t>(n);
    }
    std::string response;
    char buffer[4096];
    // Reads until the server closes the connection, since the length of the response is not
    // parsed.
    for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;)
        response.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    return response;
}

// The Content-Length always fits the fields given. The cookie is there so that a test can check
// that it does not turn up in the mail.
std::string PostRequest(const std::string& fields)
{
    return "POST /cgi-bin/quorin-relay HTTP/1.0\r\n"
           "Host: 127.0.0.1\r\n"
           "Cookie: session=secret-cookie-42\r\n"
           "Content-Type: application/x-www-form-urlencoded\r\n"
           "Content-Length: " +
           std::to_string(fields.size()) + "\r\n\r\n" + fields;
}

TEST(RelayBehindWebServer, MailsTheAnswerAndRedirectsOrRefuses)
{
    CTempHome home;
    const std::string root = home / "www";
    std::filesystem::create_directories(root + "/cgi-bin");
    std::filesystem::copy_file(QUORIN_RELAY_PATH, root + "/cgi-bin/quorin-relay");
    const std::string mail = home / "mail.eml";
    {
        // A script takes the place of sendmail and stores its input, so the existence of mail.eml
        // shows whether the relay sent anything. Each unnamed stream closes at the end of its
        // statement, before the server starts.
        std::ofstream(home / "sendmail") << "#!/bin/sh\ncat > '" << mail << "'\n";
        std::ofstream(home / "relay.conf") << "sender = relay@example.org\n"
                                           << "sendmail = " << (home / "sendmail") << " -t -i\n"
                                           << "allow_recipient = survey@example.org\n"
                                           << "allow_redirect = https://example.org/thanks.html\n";
    }
    // A file created by ofstream is not executable, and the relay could not run the script without
    // this.
    std::filesystem::permissions(home / "sendmail", std::filesystem::perms::owner_all);

    CWebServer server(root, home / "relay.conf", home / "server.log");
    ASSERT_TRUE(server.Running());

    const std::string fields = "Q1=2&QNCMD_EMAIL=survey%40example.org&QNCMD_FORMNAME=SURVEY&QNCMD_E_ID=5"
                               "&QNCMD_REDIRECT=https%3A%2F%2Fexample.org%2Fthanks.html";
    const std::string response = Exchange(server.Port(), PostRequest(fields));
    // Twelve characters cover the protocol version and the status, "HTTP/1.1 302", and leave the
    // reason phrase open.
    EXPECT_EQ(response.substr(0, response.find("\r\n")).substr(0, 12), "HTTP/1.1 302") << response;
    EXPECT_NE(response.find("\nLocation: https://example.org/thanks.html\n"), std::string::npos) << response;
    const std::string mailed = ReadFile(mail);
    // SURVEY and 5 in this line come from QNCMD_FORMNAME and QNCMD_E_ID in the request.
    EXPECT_NE(mailed.find("{####1.SURVEY.5.0.0.0.1.1065####}\n"), std::string::npos);
    EXPECT_EQ(mailed.find("secret-cookie-42"), std::string::npos);

    // Removes the first mail, or the check below would find it and blame the refused request.
    std::filesystem::remove(mail);
    // This recipient is not the one that allow_recipient names, so the relay must answer 403 and
    // send nothing.
    const std::string refused = Exchange(server.Port(), PostRequest("Q1=2&QNCMD_EMAIL=evil%40evil.test"));
    EXPECT_EQ(refused.substr(0, 12), "HTTP/1.1 403") << refused;
    EXPECT_FALSE(std::filesystem::exists(mail));
}

// A client that declares more than it sends holds the relay only for the time a post may take: then it is told
// 408 and the connection ends, the client's side still open.
TEST(RelayBehindWebServer, EndsAPostThatDoesNotArriveInTime)
{
    CTempHome home;
    const std::string root = home / "www";
    std::filesystem::create_directories(root + "/cgi-bin");
    std::filesystem::copy_file(QUORIN_RELAY_PATH, root + "/cgi-bin/quorin-relay");
    const std::string mail = home / "mail.eml";
    {
        std::ofstream(home / "sendmail") << "#!/bin/sh\ncat > '" << mail << "'\n";
        std::ofstream(home / "relay.conf") << "sender = relay@example.org\n"
                                           << "sendmail = " << (home / "sendmail") << " -t -i\n"
                                           << "allow_recipient = survey@example.org\n"
                                           << "post_seconds = 1\n";
    }
    std::filesystem::permissions(home / "sendmail", std::filesystem::perms::owner_all);
    CWebServer server(root, home / "relay.conf", home / "server.log");
    ASSERT_TRUE(server.Running());

    std::string request = PostRequest("Q1=2&QNCMD_EMAIL=survey%40example.org&QNCMD_FORMNAME=SURVEY&QNCMD_E_ID=5");
    const std::string declared = "Content-Length: ";
    // Points at the first digit of the length; the next line replaces the digits up to the line
    // break with 100.
    const std::size_t at = request.find(declared) + declared.size();
    request.replace(at, request.find("\r\n", at) - at, "100");
    // Keeps the header, the 4 bytes of "\r\n\r\n" and 9 bytes of the body, "Q1=2&QNCM". The relay
    // is therefore left waiting for 91 of the 100 bytes declared.
    request.resize(request.find("\r\n\r\n") + 4 + 9);
    // Waits 15 seconds against the relay's post_seconds of 1, so the 408 should come well before
    // this side gives up. Exchange does not shut down its sending side, so the relay sees no early
    // end of input.
    const std::string response = Exchange(server.Port(), request, std::chrono::seconds(15));
    EXPECT_EQ(response.substr(0, 12), "HTTP/1.1 408") << response;
    EXPECT_FALSE(std::filesystem::exists(mail));
}

} // namespace
