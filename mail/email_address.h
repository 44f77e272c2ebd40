#pragma once
// The address inside a display text such as "Ann Lee <ann@example.org>". A stand-in for the foundation's
// ExtractEmailAddress, following the same rule, until the mail layer can call that one.

#include <string>
#include <string_view>

std::string MailExtractEmailAddress(std::string_view text);
