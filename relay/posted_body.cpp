#include "relay/posted_body.h"

#include "relay/relay_refusal.h"

#include <cerrno>
#include <charconv>
#include <poll.h>
#include <unistd.h>

namespace {

std::size_t DeclaredLength(const std::optional<std::string>& contentLength, std::size_t maxBytes)
{
    if (!contentLength)
        throw CRelayRefusal(STATUS_LENGTH_REQUIRED, "The post does not say how long it is.");
    const std::string& text = *contentLength;
    std::size_t length = 0;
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

// More bytes than declared that are already waiting; a server that keeps the input open is not waited for.
bool MoreIsWaiting(int fd)
{
    pollfd waiting = {fd, POLLIN, 0};
    if (poll(&waiting, 1, 0) <= 0 || !(waiting.revents & POLLIN))
        return false;
    char extra = 0;
    return ReadSome(fd, &extra, 1) > 0;
}

} // namespace

std::string ReadPostedBody(const std::optional<std::string>& contentLength, int fd, std::size_t maxBytes)
{
    const std::size_t length = DeclaredLength(contentLength, maxBytes);
    std::string body(length, '\0');
    std::size_t got = 0;
    while (got < length) {
        const ssize_t n = ReadSome(fd, body.data() + got, length - got);
        if (n <= 0)
            throw CRelayRefusal(STATUS_BAD_REQUEST, "The post is shorter than it says.");
        got += static_cast<std::size_t>(n);
    }
    if (MoreIsWaiting(fd))
        throw CRelayRefusal(STATUS_BAD_REQUEST, "The post is longer than it says.");
    return body;
}
