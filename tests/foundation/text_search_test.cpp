#include "foundation/email_address.h"
#include "foundation/text_search.h"

#include <gtest/gtest.h>

TEST(TextSearch, FindsFromAStartWithOrWithoutCase)
{
    const struct
    {
        std::string_view needle;
        std::string_view text;
        int start;
        bool caseSensitive;
        int found;
    } cases[] = {
        {"http://", "see HTTP://x", 0, false, 4},
        {"http://", "see HTTP://x", 0, true, -1},
        {"ab", "abab", 1, true, 2},
        {"ab", "abab", 4, true, -1}, // start at the end
        {"", "abab", 0, true, -1},
        {"ab", "", 0, true, -1},
        {"\xC9", "caf\xE9", 0, false, -1}, // only ASCII letters have a case
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindSubstring(c.needle, c.text, c.start, c.caseSensitive), c.found) << c.needle << " in " << c.text;

    EXPECT_EQ(GetTextBefore("key=value=x", "="), "key");
    EXPECT_EQ(GetTextBefore("key", "="), "");
    EXPECT_EQ(GetTextBefore("key", ""), "");
    EXPECT_EQ(FindLastSubstring("a.b.c", "."), 3);
    EXPECT_EQ(FindLastSubstring("a.b.c", ""), -1);
    EXPECT_EQ(FindLastSubstring("ab", "abc"), -1);
}

TEST(EmailAddress, FindsTheAddressInADisplayText)
{
    const struct
    {
        std::string_view text;
        std::string address;
    } cases[] = {
        {"Ann Smith <ann@example.org>", "ann@example.org"},
        {"<not an address> (bob@example.org)", "bob@example.org"},
        {"Ann < ann@example.org >", " ann@example.org "}, // what the brackets hold, as it stands
        {"[x] {c@d.e}", "c@d.e"},
        {"please write to ann+survey@example.org today", "ann+survey@example.org"},
        {"o'brien@example.org", "o'brien@example.org"},
        {"'ann@example.org'", "ann@example.org"},
        {"Mail ann@example.org.", "ann@example.org"},
        {"ann@localhost is here.", ""},
        {"@example.org", ""},
        {"no address", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtractEmailAddress(c.text), c.address) << c.text;
}
