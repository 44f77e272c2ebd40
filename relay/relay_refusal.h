#pragma once
// A request that the relay does not carry out: the HTTP status it answers with and a short text for the page.

#include "platform/core/exceptions.h"

#include <string>

enum RelayStatus : int
{
    STATUS_BAD_REQUEST = 400,
    STATUS_FORBIDDEN = 403,
    STATUS_METHOD_NOT_ALLOWED = 405,
    STATUS_REQUEST_TIMEOUT = 408,
    STATUS_LENGTH_REQUIRED = 411,
    STATUS_TOO_LARGE = 413,
    STATUS_UNSUPPORTED_TYPE = 415,
    STATUS_SERVER_ERROR = 500,
};

class CRelayRefusal : public CException
{
public:
    CRelayRefusal(RelayStatus status, std::string text) : CException(std::move(text)), m_status(status) {}
    const char* ClassName() const noexcept override { return "CRelayRefusal"; }

    RelayStatus m_status;
};
