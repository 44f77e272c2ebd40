/*
 * Exercises how CWordList cuts a text into entries, with no second list involved. Each test builds
 * a list from a literal or generated text and then reads back its words, lines, offsets or links
 * to identical entries. The end entries, one at each edge of the list, count towards GetCount, so
 * a text without words or breaks still gives two, and real entries start at index 1.
 */
#include "engine/processing/word_list.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The entries between the two end entries: words as they are, each line break as "/".
std::string Describe(const CWordList& list)
{
    std::string text;
    // Skips both end entries, so a list holding nothing else gives an empty string. A word that is
    // itself "/" would read the same as a line break here.
    for (std::int32_t i = 1; i < list.GetCount() - 1; ++i) {
        text += i > 1 ? " " : "";
        text += list[i].HasWord() ? std::string(list.GetWord(i)) : "/";
    }
    return text;
}

TEST(WordList, CutsWordsAndLineBreaks)
{
    // The break cases agree with one rule: a CR or LF, plus at most one LF directly after it. So
    // LF LF is one break, while in LF CR the CR starts a second.
    const struct
    {
        const char* why;
        // A std::string rather than a char pointer, so that the NUL case keeps all 8 of its bytes.
        // The split literals in the control byte case stop a hex escape from swallowing the letter
        // after it: "\x01b" would be a single escape.
        std::string text;
        const char* entries;
    } cases[] = {
        {"empty", "", ""},
        {"blanks and tabs only", " \t  \t", ""},
        {"CR LF", "Name:\r\nAge:", "Name: / Age:"},
        {"LF alone", "Name:\nAge:", "Name: / Age:"},
        {"CR alone", "Name:\rAge:", "Name: / Age:"},
        {"LF LF is one break", "Name:\n\nAge:", "Name: / Age:"},
        {"CR LF CR LF is two", "Name:\r\n\r\nAge:", "Name: / / Age:"},
        {"LF CR is two", "Name:\n\rAge:", "Name: / / Age:"},
        {"punctuation belongs to words", "Name: [Smith], (yes)", "Name: [Smith], (yes)"},
        {"control bytes separate",
         "a\x01"
         "b\x1f"
         "c\x7f"
         "d",
         "a b c\x7f"
         "d"},
        {"a NUL byte separates too", std::string("Jo\0Smith", 8), "Jo Smith"},
        {"high bytes belong to words", "Caf\xe9 \xa0\xff", "Caf\xe9 \xa0\xff"},
        {"break at the end", "Yes\r\n", "Yes /"},
    };
    for (const auto& c : cases) {
        CWordList list;
        ASSERT_TRUE(list.Build(c.text)) << c.why;
        EXPECT_EQ(Describe(list), c.entries) << c.why;
        EXPECT_FALSE(list[0].HasWord()) << c.why;
        EXPECT_FALSE(list[list.GetCount() - 1].HasWord()) << c.why;
    }
}

TEST(WordList, HighBytesCanSeparateWords)
{
    const std::string text = "Caf\xe9 au lait\xa0noir";
    CWordList list;
    ASSERT_TRUE(list.Build(text, HighBytes::BLANKS));
    // The high byte and the blank after "Caf" make one gap, with no empty word between them.
    EXPECT_EQ(Describe(list), "Caf au lait noir");
}

TEST(WordList, EntriesKnowTheirLineAndPlace)
{
    const std::string text = "ab\r\n\r\ncd  e\n";
    CWordList list;
    ASSERT_TRUE(list.Build(text));
    const struct
    {
        std::int32_t line;
        std::int32_t offset;
    } expected[] = {{0, 0}, {0, 0}, {0, 4}, {1, 6}, {2, 6}, {2, 10}, {2, 12}, {3, 12}};
    // Must stop the test on a mismatch, as the loop below indexes the expected table by the list's
    // count.
    ASSERT_EQ(list.GetCount(), static_cast<std::int32_t>(std::size(expected)));
    EXPECT_EQ(list.GetLineCount(), 3);
    for (std::int32_t i = 0; i < list.GetCount(); ++i) {
        EXPECT_EQ(list[i].line, expected[i].line) << "entry " << i;
        EXPECT_EQ(list[i].offset, expected[i].offset) << "entry " << i;
        EXPECT_FALSE(list[i].IsPaired()) << "entry " << i;
    }
}

TEST(WordList, LinksEqualWordsAndLineBreaks)
{
    // Name: and Name differ, and so do Yes and yes.
    const std::string text = "Yes Name: yes\r\nYes Name\r\nYes";
    CWordList list;
    ASSERT_TRUE(list.Build(text));
    // 0 end, 1 Yes, 2 Name:, 3 yes, 4 break, 5 Yes, 6 Name, 7 break, 8 Yes, 9 end
    const struct
    {
        std::int32_t previous;
        // End entries and line breaks share one chain, here 0, 4, 7, 9, beside the chain 1, 5, 8
        // of "Yes".
        std::int32_t next;
    } expected[] = {{-1, 4},
                    {-1, 5},
                    {-1, NO_NEXT_IDENTICAL},
                    {-1, NO_NEXT_IDENTICAL},
                    {0, 7},
                    {1, 8},
                    {-1, NO_NEXT_IDENTICAL},
                    {4, 9},
                    {5, NO_NEXT_IDENTICAL},
                    {7, NO_NEXT_IDENTICAL}};
    ASSERT_EQ(list.GetCount(), static_cast<std::int32_t>(std::size(expected)));
    for (std::int32_t i = 0; i < list.GetCount(); ++i) {
        EXPECT_EQ(list[i].previousIdentical, expected[i].previous) << "entry " << i;
        EXPECT_EQ(list[i].nextIdentical, expected[i].next) << "entry " << i;
    }
    const auto yes = list.GetGroupEntries(list.GetGroup(1));
    EXPECT_EQ(std::vector<std::int32_t>(yes.begin(), yes.end()), (std::vector<std::int32_t>{1, 5, 8}));
}

TEST(WordList, HoldsTextsBeyondSixteenBits)
{
    std::string text;
    for (int i = 0; i < 50000; ++i)
        text += "word" + std::to_string(i % 7) + (i % 10 == 9 ? "\r\n" : " ");
    text += "last";
    CWordList list;
    ASSERT_TRUE(list.Build(text));
    // 50,000 words, a break after every tenth, "last" and the two end entries. The offsets are
    // what pass 65,535: "last" starts at 305,000.
    EXPECT_EQ(list.GetCount(), 50000 + 5000 + 3);
    EXPECT_EQ(list.GetLineCount(), 5000);
    const std::int32_t last = list.GetCount() - 2;
    EXPECT_EQ(list.GetWord(last), "last");
    EXPECT_EQ(list[last].offset, static_cast<std::int32_t>(text.size()) - 4);
    EXPECT_EQ(list[last].line, 5000);
    EXPECT_EQ(list[list.GetCount() - 1].offset, static_cast<std::int32_t>(text.size()));
    // Before "last": a line break, whose previous one is ten words earlier, and word 49,999, "word5", whose
    // previous occurrence is seven words earlier.
    EXPECT_EQ(list[last - 1].previousIdentical, last - 1 - 11);
    EXPECT_EQ(list.GetWord(last - 2), "word5");
    // The index distance is also seven because words 49,992 and 49,999 stand on the same line,
    // with no break entry between them.
    EXPECT_EQ(list[last - 2].previousIdentical, last - 2 - 7);
}

} // namespace
