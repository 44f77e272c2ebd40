/*
 * Forks and execs a program with its output appended to a log, then tracks the child until it is
 * reaped. Running does the reaping without blocking and keeps the exit status. Stop and the
 * destructor go through it, so the result can still be asked for after the child has ended.
 */
#include "tests/system/program_process.h"

#include "tests/system/wait.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr auto KILL_LIMIT = std::chrono::seconds(10);

} // namespace

CProgramProcess::CProgramProcess(const std::string& program, const std::vector<std::string>& arguments,
                                 std::string logPath, const std::vector<std::string>& variables)
    : m_logPath(std::move(logPath))
{
    m_pid = fork();
    if (m_pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int log = open(m_logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, STDIN_FILENO);
        dup2(log, STDOUT_FILENO);
        dup2(log, STDERR_FILENO);
        for (const std::string& variable : variables)
            putenv(const_cast<char*>(variable.c_str()));
        std::vector<char*> argv = {const_cast<char*>(program.c_str())};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails; _exit skips the exit handlers inherited from the parent,
        // and 127 makes Stop return false.
        _exit(127);
    }
}

CProgramProcess::~CProgramProcess()
{
    Stop(KILL_LIMIT);
}

bool CProgramProcess::Running()
{
    if (m_pid <= 0)
        return false;
    if (waitpid(m_pid, &m_status, WNOHANG) == m_pid) {
        // Once reaped, the id may be reused by another process, so it is dropped before Stop could
        // signal it.
        m_pid = -1;
        return false;
    }
    return true;
}

bool CProgramProcess::Stop(std::chrono::milliseconds limit)
{
    if (!Running())
        return WIFEXITED(m_status) && WEXITSTATUS(m_status) == 0;
    kill(m_pid, SIGTERM);
    if (!WaitFor([this] { return !Running(); }, limit)) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &m_status, 0);
        m_pid = -1;
        return false;
    }
    // A child killed by SIGTERM itself gives false; it has to catch the signal and exit with 0.
    return WIFEXITED(m_status) && WEXITSTATUS(m_status) == 0;
}

std::string CProgramProcess::Log() const
{
    std::ifstream file(m_logPath, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}
