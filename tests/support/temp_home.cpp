#include "tests/support/temp_home.h"

#include <cstdlib>
#include <map>
#include <stdexcept>

namespace {

constexpr const char* VARIABLES[] = {"HOME",           "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                     "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "TMPDIR"};

} // namespace

CTempHome::CTempHome()
{
    for (const char* name : VARIABLES)
        if (const char* value = std::getenv(name))
            m_saved[name] = value;
    std::string pattern = (std::filesystem::temp_directory_path() / "quorin-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary home");
    m_path = pattern;
    for (const char* folder : {"config", "data", "cache", "runtime", "tmp"})
        std::filesystem::create_directories(m_path / folder);
    std::filesystem::permissions(m_path / "runtime", std::filesystem::perms::owner_all);
    setenv("HOME", m_path.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (m_path / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (m_path / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (m_path / "cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (m_path / "runtime").c_str(), 1);
    setenv("TMPDIR", (m_path / "tmp").c_str(), 1);
}

CTempHome::~CTempHome()
{
    for (const char* name : VARIABLES) {
        if (const auto saved = m_saved.find(name); saved != m_saved.end())
            setenv(name, saved->second.c_str(), 1);
        else
            unsetenv(name);
    }
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}
