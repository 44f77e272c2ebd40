#pragma once
// The user's locale as the environment gives it, chosen by a test: locales built from their sources with
// localedef (a test machine need not have them installed), and the plain or a decimal-comma locale made the
// user's.

#include "tests/support/environment_variable.h"

#include <filesystem>
#include <optional>
#include <string>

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
    // The named locale ("en_US"), built into the folder.
    CUserLocale(const std::filesystem::path& folder, const std::string& locale);

private:
    std::optional<CEnvironmentVariable> m_path;
    std::optional<CEnvironmentVariable> m_all;
};
