#pragma once
// Runs a program without a shell, feeding it input and waiting a bounded time for it to end.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

struct CommandResult
{
    // True only when the program ran and ended with status 0.
    bool succeeded = false;
    // What went wrong, with the program's last words on standard error.
    std::string failure;
};

// Splits a command line into words: blanks separate, single and double quotes group, a backslash escapes.
std::vector<std::string> SplitCommandLine(std::string_view line);

CommandResult RunCommand(const std::vector<std::string>& arguments, std::string_view input,
                         std::chrono::milliseconds timeout);
