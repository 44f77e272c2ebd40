/*
 * Makes a uniquely named folder tree, points the environment into it and undoes both at
 * destruction. The environment belongs to the whole process, so homes that overlap must end in
 * reverse order.
 */
#include "tests/support/temp_home.h"

#include <cstdlib>
#include <stdexcept>

CTempHome::CTempHome()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "quorin-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary home");
    m_path = pattern;
    for (const char* folder : {"config", "data", "cache", "runtime", "tmp"})
        std::filesystem::create_directories(m_path / folder);
    std::filesystem::permissions(m_path / "runtime", std::filesystem::perms::owner_all);
    for (const char* name :
         {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char* value = getenv(name);
        m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    setenv("HOME", m_path.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (m_path / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (m_path / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (m_path / "cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (m_path / "runtime").c_str(), 1);
    setenv("TMPDIR", (m_path / "tmp").c_str(), 1);
}

CTempHome::~CTempHome()
{
    for (const auto& [name, value] : m_saved) {
        // A variable that was unset is removed again; an empty value would not be the same.
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    // With an error code remove_all reports failure without throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}
