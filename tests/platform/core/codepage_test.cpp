#include "platform/core/codepage.h"

#include <gtest/gtest.h>

TEST(Codepage, EveryByteSurvivesARoundTrip)
{
    std::string all;
    for (int c = 0; c < 256; ++c)
        all += static_cast<char>(c);
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
}

TEST(Codepage, ConvertsAtTheEdges)
{
    const struct
    {
        const char* utf8;
        const char* cp1252;
    } cases[] = {
        {"caf\xC3\xA9", "caf\xE9"},
        {"\xE2\x82\xAC 5", "\x80 5"}, // the euro sign has a byte of its own
        {"\xE2\x80\x9Cq\xE2\x80\x9D", "\x93q\x94"},
        {"\xE4\xB8\xAD", "?"}, // outside the code page
        {"a\xFF"
         "b",
         "a?b"},                 // not UTF-8 at all
        {"\xC3", "?"},           // cut short
        {"\xED\xA0\x80", "???"}, // a surrogate is no character
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252) << c.utf8;
}
