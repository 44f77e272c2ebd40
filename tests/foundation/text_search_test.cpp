/*
 * Checks, with tables of inputs and expected results, how byte strings are searched and how mail
 * addresses are picked out of display text and compared. The searches answer a byte position, or
 * -1 when nothing is found, and an empty needle counts as not found. Two addresses count as the
 * same mailbox when they differ only in case, in a plus suffix or in the way they are written.
 */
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
    // Positions count from the beginning of the whole text, not from the start given: "ab" in
    // "abab" searched from 1 is found at 2.
    for (const auto& c : cases)
        EXPECT_EQ(FindSubstring(c.needle, c.text, c.start, c.caseSensitive), c.found) << c.needle << " in " << c.text;

    EXPECT_EQ(GetTextBefore("key=value=x", "="), "key");
    // A separator that is missing or empty gives an empty result, not the whole text.
    EXPECT_EQ(GetTextBefore("key", "="), "");
    EXPECT_EQ(GetTextBefore("key", ""), "");
    EXPECT_EQ(FindLastSubstring("a.b.c", "."), 3);
    EXPECT_EQ(FindLastSubstring("a.b.c", ""), -1);
    EXPECT_EQ(FindLastSubstring("ab", "abc"), -1);
}

TEST(EmailAddress, FindsTheAddressInADisplayText)
{
    // Brackets count only when they hold an address, so "<not an address>" is passed over for the
    // one in round brackets. A domain without a dot, as in ann@localhost, gives nothing.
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

TEST(EmailAddress, KnowsTheMailboxAnAddressDeliversTo)
{
    // Unlike the extraction above, the comparison accepts a domain without a dot. Two empty
    // strings are not the same mailbox, so equal text alone is not enough.
    const struct
    {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"survey@example.org", "Survey@EXAMPLE.org", true},
        {"survey@example.org", "survey+loop@example.org", true},
        {"survey+forms@example.org", "survey+other@example.org", true},
        {"survey@example.org", "\"survey\"@example.org", true},
        {"survey@example.org", "<\"survey+x\"@Example.Org.>", true},
        {"survey@example.org", "Team <survey+x@example.org> (the survey)", true},
        {"survey@example.org", "SMTP:survey+loop@example.org", true},
        {"survey@example.org", "\"sur\\vey\"@example.org", true},
        {"survey@localhost", "survey+x@LOCALHOST", true},
        {"survey@example.org", "surveys@example.org", false},
        {"survey@example.org", "survey@example.org.uk", false},
        {"survey@example.org", "\"survey loop\"@example.org", false},
        {"survey@example.org", "+survey@example.org", false},
        {"survey@example.org", "", false},
        {"", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSameMailbox(c.a, c.b), c.same) << c.a << " / " << c.b;
    // Double quotes belong to the local part and stay, while the single quotes around an address
    // are dropped.
    EXPECT_EQ(ExtractEmailAddress("from \"survey\"@example.org today"), "\"survey\"@example.org");
}
