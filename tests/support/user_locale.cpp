/*
 * Compiles a locale with localedef, then points LOCPATH and LC_ALL at it through the variables
 * that a CUserLocale holds.
 */
#include "tests/support/user_locale.h"

#include <stdexcept>

namespace {

constexpr const char* DECIMAL_COMMA_LOCALE = "de_DE";

} // namespace

void BuildLocale(const std::filesystem::path& folder, const std::string& locale)
{
    const std::filesystem::path built = folder / (locale + ".UTF-8");
    std::filesystem::create_directories(folder);
    const std::string command = "localedef -i " + locale + " -f UTF-8 '" + built.string() + "' >/dev/null 2>&1";
    // localedef may warn with status 1 and still build the locale; what it wrote decides.
    std::system(command.c_str());
    if (!std::filesystem::exists(built / "LC_NUMERIC"))
        throw std::runtime_error("localedef could not build " + built.string() + " (is the package locales there?)");
}

CUserLocale::CUserLocale()
{
    // LC_ALL outranks LANG and the other LC_ variables, so it alone decides.
    m_all.emplace("LC_ALL", "C");
}

CUserLocale::CUserLocale(const std::filesystem::path& folder) : CUserLocale(folder, DECIMAL_COMMA_LOCALE)
{
}

CUserLocale::CUserLocale(const std::filesystem::path& folder, const std::string& locale)
{
    // Built first: when this throws, neither variable has been touched.
    BuildLocale(folder, locale);
    // LOCPATH names the parent folder and LC_ALL the entry in it, such as "de_DE.UTF-8".
    m_path.emplace("LOCPATH", folder.string());
    m_all.emplace("LC_ALL", locale + ".UTF-8");
}
