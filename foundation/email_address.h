#pragma once
// Finds the mail address inside a display text such as "Ann Smith <ann@example.org>", or inside a sentence.

#include <string>
#include <string_view>

// The address inside the first of "<>", "()", "{}" or "[]" whose content holds an '@' with a '.' after it,
// as it stands; otherwise the run of address characters around the first '@'; otherwise empty.
std::string ExtractEmailAddress(std::string_view displayText);
