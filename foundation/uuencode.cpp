#include "foundation/uuencode.h"

#include <algorithm>

namespace {

constexpr std::size_t LINE_BYTES = 45;
constexpr std::size_t GROUP_CHARS = 4;

char Encode(unsigned value)
{
    const unsigned sixBits = value & 0x3F;
    return sixBits == 0 ? '`' : static_cast<char>(sixBits + 0x20);
}

unsigned Decode(char c)
{
    return (static_cast<unsigned char>(c) - 0x20u) & 0x3Fu;
}

bool IsControl(char c)
{
    return static_cast<unsigned char>(c) < 0x20;
}

} // namespace

std::string UuEncode(std::span<const std::uint8_t> bytes)
{
    std::string text;
    for (std::size_t start = 0; start < bytes.size(); start += LINE_BYTES) {
        const auto line = bytes.subspan(start, std::min(LINE_BYTES, bytes.size() - start));
        text += Encode(static_cast<unsigned>(line.size()));
        for (std::size_t i = 0; i < line.size(); i += 3) {
            const unsigned b0 = line[i];
            const unsigned b1 = i + 1 < line.size() ? line[i + 1] : 0;
            const unsigned b2 = i + 2 < line.size() ? line[i + 2] : 0;
            text += Encode(b0 >> 2);
            text += Encode(((b0 << 4) & 0x30) | (b1 >> 4));
            text += Encode(((b1 << 2) & 0x3C) | (b2 >> 6));
            text += Encode(b2 & 0x3F);
        }
        text += "\r\n";
    }
    text += "`\r\nend\r\n";
    return text;
}

std::vector<std::uint8_t> UuDecode(std::string_view text)
{
    std::vector<std::uint8_t> bytes;
    std::size_t p = 0;
    while (p < text.size()) {
        std::size_t next = p;
        while (next < text.size() && !IsControl(text[next]))
            ++next;
        while (next < text.size() && IsControl(text[next]))
            ++next;

        int n = static_cast<int>(Decode(text[p]));
        if (n == 0)
            break;
        // A malformed line may be shorter than its length says; its groups then run on into what follows.
        for (std::size_t q = p + 1; n > 0; q += GROUP_CHARS, n -= 3) {
            if (q + GROUP_CHARS > text.size())
                return bytes;
            const unsigned c0 = Decode(text[q]);
            const unsigned c1 = Decode(text[q + 1]);
            const unsigned c2 = Decode(text[q + 2]);
            const unsigned c3 = Decode(text[q + 3]);
            bytes.push_back(static_cast<std::uint8_t>(c0 << 2 | c1 >> 4));
            if (n > 1)
                bytes.push_back(static_cast<std::uint8_t>(c1 << 4 | c2 >> 2));
            if (n > 2)
                bytes.push_back(static_cast<std::uint8_t>(c2 << 6 | c3));
        }
        p = next;
    }
    return bytes;
}
