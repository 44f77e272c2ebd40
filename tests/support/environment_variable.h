#pragma once
// One environment variable set for an object's lifetime, and given back as it was (or unset) afterwards.

#include <cstdlib>
#include <optional>
#include <string>

class CEnvironmentVariable
{
public:
    CEnvironmentVariable(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* saved = std::getenv(name))
            m_saved = saved;
        setenv(name, value.c_str(), 1);
    }
    ~CEnvironmentVariable()
    {
        if (m_saved)
            setenv(m_name, m_saved->c_str(), 1);
        else
            unsetenv(m_name);
    }
    CEnvironmentVariable(const CEnvironmentVariable&) = delete;
    CEnvironmentVariable& operator=(const CEnvironmentVariable&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_saved;
};
