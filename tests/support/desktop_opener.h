#pragma once
// Stands in for the desktop's opener (xdg-open): a script put first on the search path for its lifetime, which
// records what it was asked to open and ends with the status given, 0 as when a program took it, 3 or 4 as when
// none was set or the one set failed.

#include "tests/support/environment_variable.h"

#include <string>
#include <vector>

class CDesktopOpener
{
public:
    explicit CDesktopOpener(const std::string& folder, int status = 0);

    // What it was asked to open so far, a line a call.
    std::vector<std::string> Opened() const;

private:
    std::string m_log;
    CEnvironmentVariable m_path;
};
