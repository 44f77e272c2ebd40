#pragma once
// Reads the body of a post: exactly as many bytes as the request declares, and no more than the relay allows.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

// Throws CRelayRefusal: no length (411), a length that is no number or does not match what arrives (400), a
// length above maxBytes (413, before anything is read), a body not whole within timeLimit (408).
std::string ReadPostedBody(const std::optional<std::string>& contentLength, int fd, std::size_t maxBytes,
                           std::chrono::milliseconds timeLimit);
