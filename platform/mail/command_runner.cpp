/*
 * Cuts a command line into words and runs a program directly, without a shell. RunCommand gives
 * the child two pipes, one for its standard input and one for its standard error, and sends its
 * standard output to /dev/null. One poll loop feeds the input and gathers the error text until
 * standard error closes, and a second loop then waits for the exit status; both share one
 * deadline. Problems come back as text in CommandResult.
 */
#include "platform/mail/command_runner.h"

#include "platform/core/file_descriptor.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

extern char** environ;

namespace {

// Tested before a chunk is appended, so the kept text can run over by up to one chunk: 1999 bytes
// held plus 4096 read gives 6095.
constexpr std::size_t MAX_ERROR_TEXT = 2000;
// How often the end of a program whose standard error has closed is looked for.
constexpr useconds_t EXIT_POLL_MICROSECONDS = 2000;

} // namespace

// Walks the line once with a quote state. inWord is kept apart from word so that an empty pair of
// quotes still yields a word: a "b c" '' gives three words, the last one empty. Inside single
// quotes a backslash is an ordinary character. An unclosed quote runs to the end of the line, and
// a backslash that ends the line is kept.
std::vector<std::string> SplitCommandLine(std::string_view line)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    char quote = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quote) {
            if (c == quote)
                quote = 0;
            else if (c == '\\' && quote == '"' && i + 1 < line.size())
                word += line[++i];
            else
                word += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            inWord = true;
        } else if (c == '\\' && i + 1 < line.size()) {
            word += line[++i];
            inWord = true;
        } else if (c == ' ' || c == '\t') {
            if (inWord)
                words.push_back(std::move(word));
            // A moved-from string has an unspecified value; clearing it makes it usable for the
            // next word.
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(std::move(word));
    return words;
}

CommandResult RunCommand(const std::vector<std::string>& arguments, std::string_view input,
                         std::chrono::milliseconds timeout)
{
    // A program that ends before reading all of its input must not end us.
    static std::once_flag once;
    // The setting holds for the whole process. With the signal ignored, write fails with EPIPE,
    // which the loop below takes as the end of feeding.
    std::call_once(once, [] { signal(SIGPIPE, SIG_IGN); });

    CommandResult result;
    if (arguments.empty()) {
        result.failure = "no command";
        return result;
    }
    int in[2];
    int err[2];
    // O_CLOEXEC keeps our ends of the pipes out of the child. If it inherited the write end of its
    // own standard input, it would wait for an end of input that cannot come.
    if (pipe2(in, O_CLOEXEC) != 0) {
        result.failure = std::strerror(errno);
        return result;
    }
    CFd inRead(in[0]), inWrite(in[1]);
    if (pipe2(err, O_CLOEXEC) != 0) {
        result.failure = std::strerror(errno);
        return result;
    }
    CFd errRead(err[0]), errWrite(err[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inRead.Get(), 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errWrite.Get(), 2);
    // argv points into the strings of arguments, which must stay unchanged until the spawn call
    // returns.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // Returns the error number itself instead of setting errno. A name without a slash is looked
    // up in PATH.
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The child has its own copies now. If we kept errWrite open, reading standard error would
    // never reach its end; if we kept inRead open, writing to an ended program would not fail.
    inRead.Close();
    errWrite.Close();
    if (spawned != 0) {
        result.failure = "cannot run '" + arguments[0] + "': " + std::strerror(spawned);
        return result;
    }

    // A blocking write to a full pipe could hang while the program itself waits for us to read its
    // standard error, and the deadline would go unchecked.
    fcntl(inWrite.Get(), F_SETFL, O_NONBLOCK);
    std::string errors;
    std::size_t written = 0;
    if (input.empty())
        inWrite.Close();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool timedOut = false;
    while (errRead.Get() >= 0) {
        pollfd fds[2];
        int count = 0;
        fds[count++] = {errRead.Get(), POLLIN, 0};
        if (inWrite.Get() >= 0)
            fds[count++] = {inWrite.Get(), POLLOUT, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Also keeps a negative value from poll, which would take it as no limit at all.
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        // An interrupted poll is no failure: the loop goes round and works out the remaining time
        // again.
        if (poll(fds, count, static_cast<int>(left.count())) < 0 && errno != EINTR)
            break;
        // POLLERR means that the reading end is gone; the write is tried all the same, fails, and
        // so closes the input.
        if (count == 2 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n = write(inWrite.Get(), input.data() + written, input.size() - written);
            if (n > 0)
                written += static_cast<std::size_t>(n);
            if ((n < 0 && errno != EAGAIN) || written == input.size())
                inWrite.Close();
        }
        // Text beyond the limit is still read and dropped, or the program could block on a full
        // pipe.
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char chunk[4096];
            const ssize_t n = read(errRead.Get(), chunk, sizeof chunk);
            if (n <= 0)
                errRead.Close();
            else if (errors.size() < MAX_ERROR_TEXT)
                errors.append(chunk, static_cast<std::size_t>(n));
        }
    }
    // A program that still reads its input must see the end of it, or it would not finish.
    inWrite.Close();
    int status = 0;
    if (timedOut) {
        // After the kill a blocking wait collects the child, so that no zombie stays behind.
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        result.failure = "'" + arguments[0] + "' did not end in time";
        return result;
    }
    // Standard error closed: the program has ended or is about to; give it the rest of the time.
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            result.failure = "'" + arguments[0] + "' did not end in time";
            return result;
        }
        usleep(EXIT_POLL_MICROSECONDS);
    }
    while (!errors.empty() && (errors.back() == '\n' || errors.back() == '\r'))
        errors.pop_back();
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        // Status 0 alone is not enough: if the pipe took 4096 of 10000 bytes before the program
        // quit, the result is a failure.
        result.succeeded = written == input.size();
        if (!result.succeeded)
            result.failure = "'" + arguments[0] + "' did not read the whole message";
        return result;
    }
    result.failure =
        "'" + arguments[0] + "' " +
        (WIFEXITED(status) ? "ended with status " + std::to_string(WEXITSTATUS(status)) : std::string("was killed"));
    if (!errors.empty())
        result.failure += ": " + errors;
    return result;
}
