#include "tests/support/user_locale.h"

#include <cstdlib>
#include <stdexcept>

namespace {

constexpr const char* VARIABLES[] = {"LC_ALL", "LOCPATH"};
constexpr const char* DECIMAL_COMMA_LOCALE = "de_DE.UTF-8";

} // namespace

CUserLocale::CUserLocale()
{
    Save();
    setenv("LC_ALL", "C", 1);
}

CUserLocale::CUserLocale(const std::filesystem::path& folder)
{
    Save();
    const std::filesystem::path built = folder / DECIMAL_COMMA_LOCALE;
    const std::string command = "localedef -i de_DE -f UTF-8 '" + built.string() + "' >/dev/null 2>&1";
    // localedef may warn with status 1 and still build the locale; what it wrote decides.
    std::system(command.c_str());
    if (!std::filesystem::exists(built / "LC_NUMERIC"))
        throw std::runtime_error("localedef could not build " + built.string() + " (is the package locales there?)");
    setenv("LOCPATH", folder.c_str(), 1);
    setenv("LC_ALL", DECIMAL_COMMA_LOCALE, 1);
}

CUserLocale::~CUserLocale()
{
    for (const char* name : VARIABLES) {
        if (const auto saved = m_saved.find(name); saved != m_saved.end())
            setenv(name, saved->second.c_str(), 1);
        else
            unsetenv(name);
    }
}

void CUserLocale::Save()
{
    for (const char* name : VARIABLES)
        if (const char* value = std::getenv(name))
            m_saved[name] = value;
}
