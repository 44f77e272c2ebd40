/*
 * Takes a request body from a file descriptor under a size limit and one deadline for the whole
 * body. ReadPostedBody first settles the length from the header text, then alternates between
 * waiting and reading until it has that many bytes, and finally looks whether more is there. A
 * post that fails one of these steps ends in a CRelayRefusal with its HTTP status.
 */
#include "relay/posted_body.h"

#include "relay/relay_refusal.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <poll.h>
#include <unistd.h>

namespace {

std::size_t DeclaredLength(const std::optional<std::string>& contentLength, std::size_t maxBytes)
{
    if (!contentLength)
        throw CRelayRefusal(STATUS_LENGTH_REQUIRED, "The post does not say how long it is.");
    const std::string& text = *contentLength;
    std::size_t length = 0;
    // "12abc" stops before the end, and "-5" or an empty text yields no number, so these get 400.
    // A run of digits too long for size_t is still a number and goes on to the 413 below.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
    if (text.empty() || end != text.data() + text.size() ||
        (error != std::errc() && error != std::errc::result_out_of_range))
        throw CRelayRefusal(STATUS_BAD_REQUEST, "The post's length is not a number.");
    if (error == std::errc::result_out_of_range || length > maxBytes)
        throw CRelayRefusal(STATUS_TOO_LARGE, "The answer is larger than this relay accepts.");
    return length;
}

ssize_t ReadSome(int fd, char* buffer, std::size_t size)
{
    ssize_t n = 0;
    do
        n = read(fd, buffer, size);
    while (n < 0 && errno == EINTR);
    return n;
}

// Waits until the input has something to read (or has ended); false when the deadline passes first.
bool WaitForInput(int fd, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        // Worked out afresh on each pass, so that interrupting signals do not stretch the
        // deadline.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd waiting = {fd, POLLIN, 0};
        // A wait of more than INT_MAX milliseconds is done in several passes.
        const int ready = poll(&waiting, 1, static_cast<int>(std::min<long long>(left.count(), INT_MAX)));
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            // The read that follows reports the broken input.
            return true;
    }
}

// More bytes than declared that are already waiting; a server that keeps the input open is not waited for.
bool MoreIsWaiting(int fd)
{
    pollfd waiting = {fd, POLLIN, 0};
    if (poll(&waiting, 1, 0) <= 0 || !(waiting.revents & POLLIN))
        return false;
    char extra = 0;
    // poll can report POLLIN at the end of the input too, so only a byte really read proves that
    // there is more.
    return ReadSome(fd, &extra, 1) > 0;
}

} // namespace

std::string ReadPostedBody(const std::optional<std::string>& contentLength, int fd, std::size_t maxBytes,
                           std::chrono::milliseconds timeLimit)
{
    const std::size_t length = DeclaredLength(contentLength, maxBytes);
    const auto deadline = std::chrono::steady_clock::now() + timeLimit;
    std::string body(length, '\0');
    std::size_t got = 0;
    while (got < length) {
        if (!WaitForInput(fd, deadline))
            throw CRelayRefusal(STATUS_REQUEST_TIMEOUT, "The post did not arrive in time.");
        const ssize_t n = ReadSome(fd, body.data() + got, length - got);
        // Zero means that the input ended early, a negative value that reading failed; both get
        // the same refusal.
        if (n <= 0)
            throw CRelayRefusal(STATUS_BAD_REQUEST, "The post is shorter than it says.");
        got += static_cast<std::size_t>(n);
    }
    if (MoreIsWaiting(fd))
        throw CRelayRefusal(STATUS_BAD_REQUEST, "The post is longer than it says.");
    return body;
}
