#include "tests/support/desktop_opener.h"

#include "tests/support/file_bytes.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

CDesktopOpener::CDesktopOpener(const std::string& folder, int status) : m_log(folder + "/opened.txt")
{
    std::filesystem::create_directories(folder);
    const std::string script = folder + "/xdg-open";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >>'" << m_log << "'\nexit " << status << "\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    m_savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (folder + ":" + m_savedPath).c_str(), 1);
}

CDesktopOpener::~CDesktopOpener()
{
    setenv("PATH", m_savedPath.c_str(), 1);
}

std::vector<std::string> CDesktopOpener::Opened() const
{
    std::vector<std::string> lines;
    std::istringstream text(FileText(m_log));
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    return lines;
}
