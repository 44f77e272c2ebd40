#pragma once
// The user's locale as the environment gives it, chosen by a test: one variable (LC_ALL, LOCPATH) set for an
// object's lifetime, locales built from their sources with localedef (a test machine need not have them
// installed), and the plain or a decimal-comma locale made the user's.

#include <cstdlib>
#include <filesystem>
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

// Builds the locale ("de_DE") as "<locale>.UTF-8" into the folder, which LOCPATH then names. Throws when it
// cannot be built.
void BuildLocale(const std::filesystem::path& folder, const std::string& locale);

class CUserLocale
{
public:
    // The plain locale: '.' between whole units and fraction.
    CUserLocale();
    // A locale with a decimal comma, built into the folder.
    explicit CUserLocale(const std::filesystem::path& folder);

private:
    std::optional<CLocaleVariable> m_path;
    std::optional<CLocaleVariable> m_all;
};
