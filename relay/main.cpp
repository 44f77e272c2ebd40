// quorin-relay: the CGI program to which web forms post their answers; it mails each answer back to the form's
// reply address. Its settings file is named by QUORIN_RELAY_CONFIG, else the path built in.

#include "relay/relay.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

int main()
{
    RelayRequest request;
    request.method = Variable("REQUEST_METHOD");
    if (const char* length = std::getenv("CONTENT_LENGTH"))
        request.contentLength = length;
    request.contentType = Variable("CONTENT_TYPE");
    request.queryString = Variable("QUERY_STRING");
    request.settingsPath =
        std::getenv("QUORIN_RELAY_CONFIG") ? Variable("QUORIN_RELAY_CONFIG") : std::string(QUORIN_RELAY_DEFAULT_CONFIG);

    const std::string answer = HandleRelayRequest(request, STDIN_FILENO);
    const bool written = std::fwrite(answer.data(), 1, answer.size(), stdout) == answer.size();
    return written && std::fflush(stdout) == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
