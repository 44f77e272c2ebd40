#pragma once
// Checks on the texts that the relay writes into mail headers and into its answer to the web server: nothing
// that a browser posts may start a header line of its own.

#include <string>
#include <string_view>

bool IsBlank(char c);
std::string Trim(std::string_view text);
std::string LowerCase(std::string_view text);

// Printable 7-bit characters and blanks only: no line break, no control character.
bool IsHeaderSafe(std::string_view text);
// A URL for a Location header: printable 7-bit characters without blanks or backslashes.
bool IsSafeUrl(std::string_view url);
// A bare address, local@domain, made only of the characters that such an address may hold unquoted, so that
// it names exactly one mailbox.
bool IsPlainAddress(std::string_view address);
