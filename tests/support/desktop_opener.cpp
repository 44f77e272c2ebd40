/*
 * Writes a small shell script that appends its first argument to a log and ends with the chosen
 * status, then reads that log back as lines.
 */
#include "tests/support/desktop_opener.h"

#include "tests/support/file_bytes.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

CDesktopOpener::CDesktopOpener(const std::string& folder, int status)
    : m_log(folder + "/opened.txt"), m_path("PATH", folder + ":" + (std::getenv("PATH") ? std::getenv("PATH") : ""))
{
    std::filesystem::create_directories(folder);
    const std::string script = folder + "/xdg-open";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >>'" << m_log << "'\nexit " << status << "\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
}

std::vector<std::string> CDesktopOpener::Opened() const
{
    std::vector<std::string> lines;
    // Before the first call there is no log; it reads as empty text and gives an empty list.
    std::istringstream text(FileText(m_log));
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    return lines;
}
