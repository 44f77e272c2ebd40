/*
 * Pins the exact text of the encoder, round-trips sizes 0 to 499 and gives the decoder texts that
 * stop early.
 */
#include "foundation/uuencode.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Counting(std::size_t size)
{
    Bytes bytes(size);
    // As 37 is odd, 256 bytes pass before the pattern repeats.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 37 + size);
    return bytes;
}

} // namespace

TEST(Uuencode, WritesLinesOf45Bytes)
{
    // One byte more than a full line: M stands for 45 (77 - 32), and the last byte gets its own
    // line with the length mark for 1.
    Bytes bytes(46);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(UuEncode(bytes), "M``$\"`P0%!@<(\"0H+#`T.#Q`1$A,4%187&!D:&QP='A\\@(2(C)\"4F)R@I*BLL\r\n"
                               "!+0``\r\n"
                               "`\r\n"
                               "end\r\n");
    EXPECT_EQ(UuEncode({}), "`\r\nend\r\n");
}

TEST(Uuencode, DecodesWhatItEncodes)
{
    for (std::size_t size = 0; size < 500; ++size)
        ASSERT_EQ(UuDecode(UuEncode(Counting(size))), Counting(size)) << size;
}

TEST(Uuencode, NeverReadsPastTheText)
{
    // Each text lives in a buffer of its exact size, so that a read past it is caught.
    const struct
    {
        const char* why;
        std::string text;
        Bytes bytes;
    } cases[] = {
        {"length only", "M", {}},
        {"group cut short", "#86)", {}},
        {"one group of a longer line", "M86)C", {'a', 'b', 'c'}},
        {"no end line", "#86)C\r\n", {'a', 'b', 'c'}},
        {"empty", "", {}},
    };
    for (const auto& c : cases) {
        // A std::string keeps a terminator after its text that could hide a read one byte too far;
        // this copy has none.
        const std::vector<char> exact(c.text.begin(), c.text.end());
        EXPECT_EQ(UuDecode(std::string_view(exact.data(), exact.size())), c.bytes) << c.why;
    }
}
