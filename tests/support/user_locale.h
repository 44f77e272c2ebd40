#pragma once
// Makes the user's locale, as the environment gives it, a chosen one while the object lives: "C", or one with
// a decimal comma that localedef builds into the given folder (found through LOCPATH), since a test machine
// need not have one installed. The variables come back as they were.

#include <filesystem>
#include <map>
#include <string>

class CUserLocale
{
public:
    // The plain locale: '.' between whole units and fraction.
    CUserLocale();
    // A locale with a decimal comma, built into the folder. Throws when it cannot be built.
    explicit CUserLocale(const std::filesystem::path& folder);
    ~CUserLocale();
    CUserLocale(const CUserLocale&) = delete;
    CUserLocale& operator=(const CUserLocale&) = delete;

private:
    void Save();
    std::map<std::string, std::string> m_saved;
};
