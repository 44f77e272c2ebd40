#include "relay/mail_command.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The command's whole environment: a request's variables (cookies, the client's address) stay behind.
constexpr const char* COMMAND_PATH = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
constexpr int EXEC_FAILED = 127;

bool WriteAll(int fd, const std::string& text)
{
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

bool WaitForSuccess(pid_t child)
{
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

bool RunMailCommand(const std::vector<std::string>& command, const std::string& message)
{
    if (command.empty())
        return false;
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    char* envp[] = {const_cast<char*>(COMMAND_PATH), nullptr};

    int input[2];
    if (pipe2(input, O_CLOEXEC) != 0)
        return false;
    // A command that stops reading early must show as a failed send, not end the relay.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous = {};
    sigaction(SIGPIPE, &ignore, &previous);

    const pid_t child = fork();
    if (child == 0) {
        signal(SIGPIPE, SIG_DFL);
        // The command's own output must not end up in the page that the web server sends to the browser.
        if (dup2(input[0], STDIN_FILENO) < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
            _exit(EXEC_FAILED);
        execve(argv[0], argv.data(), envp);
        _exit(EXEC_FAILED);
    }
    close(input[0]);
    bool sent = false;
    if (child > 0) {
        const bool written = WriteAll(input[1], message);
        close(input[1]);
        sent = WaitForSuccess(child) && written;
    } else {
        close(input[1]);
    }
    sigaction(SIGPIPE, &previous, nullptr);
    return sent;
}
