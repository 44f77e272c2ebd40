#pragma once
// Finds the mail address inside a display text such as "Ann Smith <ann@example.org>", or inside a sentence.

#include <string>
#include <string_view>

// The address inside the first of "<>", "()", "{}" or "[]" whose content holds an '@' with a '.' after it,
// as it stands; otherwise the run of address characters around the first '@'; otherwise empty.
std::string ExtractEmailAddress(std::string_view displayText);
// The text without its comments: what stands in parentheses, nested ones too, outside quoted strings, as in a
// From field ("pete(his account)@silly.test"). An unclosed comment runs to the end.
std::string WithoutAddressComments(std::string_view text);
// True when both texts hold the same mail address, in any letter case and whatever display name or type prefix
// ("SMTP:") surrounds it; false when either holds none.
bool IsSameEmailAddress(std::string_view a, std::string_view b);
// The mailbox that the text's address delivers to, in lower case: the local part without quotes and without a
// "+tag", the domain without a trailing dot. Empty when the text holds no address.
std::string MailboxOf(std::string_view text);
// True when both texts hold addresses of one mailbox ("survey+x@Example.org." and "\"survey\"@example.org");
// false when either holds none.
bool IsSameMailbox(std::string_view a, std::string_view b);
