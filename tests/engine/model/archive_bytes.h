#pragma once
// Writes archive images field by field, as a stored file lays them out, so that tests can spell out the
// expected bytes of a format (and older or damaged variants of it) without the code under test.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CArchiveBytes
{
public:
    CArchiveBytes& U16(std::uint16_t value)
    {
        m_bytes.push_back(static_cast<std::uint8_t>(value));
        m_bytes.push_back(static_cast<std::uint8_t>(value >> 8));
        return *this;
    }
    CArchiveBytes& I32(std::int32_t value)
    {
        const auto bits = static_cast<std::uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8)
            m_bytes.push_back(static_cast<std::uint8_t>(bits >> shift));
        return *this;
    }
    // A counted string: one length byte, or 0xFF and a 16-bit length from 255 characters on.
    CArchiveBytes& Str(std::string_view text)
    {
        if (text.size() < 0xFF) {
            m_bytes.push_back(static_cast<std::uint8_t>(text.size()));
        } else {
            m_bytes.push_back(0xFF);
            U16(static_cast<std::uint16_t>(text.size()));
        }
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
        return *this;
    }
    // The tag of a class that appears for the first time: 0xFFFF, its schema, its name.
    CArchiveBytes& NewClass(std::string_view name, std::uint16_t schema = 0)
    {
        U16(0xFFFF).U16(schema).U16(static_cast<std::uint16_t>(name.size()));
        m_bytes.insert(m_bytes.end(), name.begin(), name.end());
        return *this;
    }
    CArchiveBytes& Append(const CArchiveBytes& other)
    {
        m_bytes.insert(m_bytes.end(), other.m_bytes.begin(), other.m_bytes.end());
        return *this;
    }

    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};
