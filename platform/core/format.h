#pragma once
// printf-style formatting that checks its argument types: "%ld", "%1.2f" and "%s" take any integer, any
// number and any text. Never depends on the process locale.

#include <fmt/printf.h>

#include <string>
#include <string_view>
#include <utility>

template <class... Args>
std::string Sprintf(std::string_view format, Args&&... args)
{
    return fmt::sprintf(format, std::forward<Args>(args)...);
}
