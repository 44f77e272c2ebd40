#pragma once
// A fresh home folder for one test: HOME, the XDG folders and TMPDIR point into it while it lives, and it is
// removed afterwards, so tests can run side by side.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CTempHome
{
public:
    CTempHome();
    ~CTempHome();
    CTempHome(const CTempHome&) = delete;
    CTempHome& operator=(const CTempHome&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // A path inside the home folder.
    std::string operator/(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
    // The variables as they were, put back afterwards, so that the next home is made where the first was.
    std::vector<std::pair<const char*, std::optional<std::string>>> m_saved;
};
