#pragma once
// Sets an environment variable of the user's locale (LC_ALL, LOCPATH) for its lifetime, and restores it afterwards.

#include <cstdlib>
#include <optional>
#include <string>

class CLocaleVariable
{
public:
    CLocaleVariable(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* saved = std::getenv(name))
            m_saved = saved;
        setenv(name, value.c_str(), 1);
    }
    ~CLocaleVariable()
    {
        if (m_saved)
            setenv(m_name, m_saved->c_str(), 1);
        else
            unsetenv(m_name);
    }
    CLocaleVariable(const CLocaleVariable&) = delete;
    CLocaleVariable& operator=(const CLocaleVariable&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_saved;
};
