#include "tests/system/x_display.h"

#include "tests/support/program_runner.h"
#include "tests/system/wait.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* SCREEN = "1280x900x24";
constexpr auto START_LIMIT = std::chrono::seconds(30);
constexpr int START_ATTEMPTS = 3;

// Starts the program with its output thrown away; it is ended with the test program at the latest.
pid_t Spawn(std::vector<std::string> arguments, int keepFd = -1)
{
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        for (int fd = 3; fd < 256; ++fd)
            if (fd != keepFd)
                close(fd);
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

void Stop(pid_t& pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

bool HasWindowManager()
{
    // openbox owns the screen's window manager selection once it runs; xdotool then finds its check window.
    CProgramRunner runner({"xdotool", "search", "--maxdepth", "1", "--class", "openbox"});
    return !runner.Finish().empty();
}

} // namespace

CXDisplay::CXDisplay()
{
    if (const char* previous = std::getenv("DISPLAY"))
        m_previous = previous;
    // A display number that another test's server is just giving up can lose its socket under the new server,
    // and openbox then cannot reach it at all; a fresh server on another number serves.
    std::string refusal;
    for (int attempt = 0; attempt < START_ATTEMPTS; ++attempt) {
        refusal = TryStart();
        if (refusal.empty())
            return;
    }
    if (m_previous.empty())
        unsetenv("DISPLAY");
    else
        setenv("DISPLAY", m_previous.c_str(), 1);
    throw std::runtime_error(refusal);
}

std::string CXDisplay::TryStart()
{
    int number[2];
    if (pipe(number) != 0)
        throw std::runtime_error("no pipe for Xvfb");
    // Xvfb picks a free display number and writes it to the descriptor once it accepts connections.
    m_server =
        Spawn({"Xvfb", "-displayfd", std::to_string(number[1]), "-screen", "0", SCREEN, "-nolisten", "tcp"}, number[1]);
    close(number[1]);
    std::string line;
    char c;
    while (read(number[0], &c, 1) == 1 && c != '\n')
        line += c;
    close(number[0]);
    if (line.empty()) {
        Stop(m_server);
        throw std::runtime_error("Xvfb did not start");
    }
    m_name = ":" + line;
    setenv("DISPLAY", m_name.c_str(), 1);

    m_windowManager = Spawn({"openbox"});
    // Whether it ended or hangs tells a display that could not be reached from a slow start.
    int status = 0;
    bool ended = false;
    const auto managingOrEnded = [&] {
        ended = waitpid(m_windowManager, &status, WNOHANG) == m_windowManager;
        return ended || HasWindowManager();
    };
    if (WaitFor(managingOrEnded, START_LIMIT) && !ended)
        return {};
    if (ended)
        m_windowManager = -1;
    Stop(m_windowManager);
    Stop(m_server);
    const std::string refusal = "openbox did not start on " + m_name +
                                (!ended                ? ": it still runs without managing the screen"
                                 : WIFEXITED(status)   ? ": it ended with " + std::to_string(WEXITSTATUS(status))
                                 : WIFSIGNALED(status) ? ": it ended by signal " + std::to_string(WTERMSIG(status))
                                                       : ": it ended");
    // A window manager that hangs would hang again; only one that could not reach the display is worth a retry.
    if (!ended)
        throw std::runtime_error(refusal);
    return refusal;
}

CXDisplay::~CXDisplay()
{
    Stop(m_windowManager);
    Stop(m_server);
    if (m_previous.empty())
        unsetenv("DISPLAY");
    else
        setenv("DISPLAY", m_previous.c_str(), 1);
}

bool CXDisplay::Screenshot(const std::string& path) const
{
    CProgramRunner runner({"import", "-display", m_name, "-window", "root", path});
    runner.Finish();
    return access(path.c_str(), R_OK) == 0;
}
