#pragma once
// One request to the web relay: a web form's answer is read from the post, mailed back to the form's reply
// address between two web reply keys, and the browser is sent on or thanked. Anything the settings do not allow,
// and any failure, is answered with an error status and a short page, and nothing is mailed.

#include <optional>
#include <string>

// What the web server tells the relay about the request.
struct RelayRequest
{
    std::string method;
    std::optional<std::string> contentLength;
    std::string contentType;
    std::string queryString;
    std::string settingsPath;
};

// The relay's whole answer to the web server, headers and page, for a request whose post is read from bodyFd.
std::string HandleRelayRequest(const RelayRequest& request, int bodyFd);
