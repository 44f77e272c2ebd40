/*
 * Forks a busybox httpd child, then polls until it either accepts a loopback connection or exits.
 * The constructor repeats this with a new port up to START_TRIES times and throws if no try
 * succeeds. m_pid is positive only while there is a child still to be reaped, which lets Stop run
 * after a failed start or twice.
 */
#include "tests/system/web_server.h"

#include "tests/support/mail_servers.h"
#include "tests/system/wait.h"

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char* BUSYBOX = "/usr/bin/busybox";
constexpr auto START_LIMIT = std::chrono::seconds(20);
constexpr int START_TRIES = 5;

bool Accepts(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

} // namespace

CWebServer::CWebServer(std::string root, std::vector<std::string> variables, std::string logPath)
    : m_root(std::move(root)), m_variables(std::move(variables)), m_logPath(std::move(logPath))
{
    // The free port may be taken by another test between asking and listening; then another is tried.
    for (int i = 0; i < START_TRIES; ++i)
        if (Start())
            return;
    throw std::runtime_error("busybox httpd did not start");
}

CWebServer::~CWebServer()
{
    Stop();
}

std::string CWebServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

bool CWebServer::Start()
{
    m_port = FreeLoopbackPort();
    const std::string listen = "127.0.0.1:" + std::to_string(m_port);
    m_pid = fork();
    if (m_pid == 0) {
        // The signal setting survives execve, so the server ends even if the test dies without
        // running the destructor.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int log = open(m_logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        dup2(log, STDOUT_FILENO);
        dup2(log, STDERR_FILENO);
        std::vector<char*> envp;
        for (std::string& variable : m_variables)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        // -f keeps httpd in the foreground; otherwise it would detach and m_pid would name a
        // process that has already exited.
        const char* argv[] = {BUSYBOX, "httpd", "-f", "-p", listen.c_str(), "-h", m_root.c_str(), nullptr};
        execve(BUSYBOX, const_cast<char**>(argv), envp.data());
        _exit(127);
    }
    bool gone = false;
    const bool up = WaitFor(
        [&] {
            if (waitpid(m_pid, nullptr, WNOHANG) == m_pid)
                gone = true;
            return gone || Accepts(m_port);
        },
        START_LIMIT);
    // The wait also ends when the child exits, so this comes before up is trusted. That child is
    // already reaped, and its pid must not be signalled again.
    if (gone) {
        m_pid = -1;
        return false;
    }
    if (!up)
        Stop();
    return up;
}

void CWebServer::Stop()
{
    // kill treats 0 and -1 as groups of processes, not as one child.
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}
