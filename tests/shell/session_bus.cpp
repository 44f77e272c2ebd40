/*
 * Starts a dbus-daemon as a child process and takes its address back through a pipe. The
 * constructor returns after the address has arrived and been set in the environment; the
 * destructor ends and reaps the child, then puts the former value back.
 */
#include "tests/shell/session_bus.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

CSessionBus::CSessionBus()
{
    if (const char* previous = std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        m_previous = previous;
    int out[2];
    if (pipe(out) != 0)
        throw std::runtime_error("no pipe for dbus-daemon");
    m_pid = fork();
    if (m_pid == 0) {
        // The daemon ends with the test program, and keeps quiet.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        dup2(out[1], STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        close(out[0]);
        close(out[1]);
        execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1",
               static_cast<char*>(nullptr));
        // Reached when execlp fails; the exit closes the pipe, so the parent reads end of file and
        // throws.
        _exit(127);
    }
    // With this write end still open, the read below would never see end of file.
    close(out[1]);
    // The daemon prints its address once it listens.
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n')
        line += c;
    close(out[0]);
    if (line.empty())
        throw std::runtime_error("dbus-daemon did not start");
    m_address = line;
    setenv("DBUS_SESSION_BUS_ADDRESS", m_address.c_str(), 1);
}

CSessionBus::~CSessionBus()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    if (m_previous.empty())
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    else
        setenv("DBUS_SESSION_BUS_ADDRESS", m_previous.c_str(), 1);
}
