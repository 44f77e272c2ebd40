#pragma once
// Hands a message to a sendmail-compatible command: run without a shell from its argument words, the message on
// its standard input, and none of the web server's environment passed on.

#include <string>
#include <vector>

// True when the command ran and exited with status 0.
bool RunMailCommand(const std::vector<std::string>& command, const std::string& message);
