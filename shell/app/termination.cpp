#include "shell/app/termination.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};
bool g_bRequested = false;

void OnSignal(int)
{
    const char byte = 1;
    // Only async-signal-safe calls here; the event loop reads the byte.
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[0], &byte, 1);
}

} // namespace

void QuitOnTerminationSignals(std::function<void()> beforeQuit)
{
    if (g_signalPipe[0] != -1 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, QCoreApplication::instance(),
                     [beforeQuit = std::move(beforeQuit)] {
                         char byte;
                         [[maybe_unused]] const ssize_t read = ::read(g_signalPipe[1], &byte, 1);
                         g_bRequested = true;
                         if (beforeQuit)
                             beforeQuit();
                         // exit(), not quit(): it also ends the loop of an open box, also before the main loop
                         // runs, and asks no window whether it may close.
                         QCoreApplication::exit(0);
                     });
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

bool TerminationRequested()
{
    return g_bRequested;
}
